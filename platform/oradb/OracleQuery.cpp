/*
 * Keeps the declared variables of a statement and converts each value set to the declared type,
 * with the empty text and the zero date as NULL. DeclareVariable records a name and type,
 * SetVariable converts and stores a value, and Run gathers the values as binds, has the session
 * translate the SQL text and executes it. The translation is kept and reused until the session,
 * its dialect, the SQL lines or the count of declarations change. TOracleQuery::Execute runs
 * without fetching rows and keeps the count of rows affected.
 */
#include "OracleQuery.h"

#include "Numbers.h"
#include "OracleError.h"
#include "WallClock.h"

#include <algorithm>

namespace {

// A null that still carries a type, so the driver knows the parameter's type without a value; text
// is the type for otString and for any other value.
QVariant NullOf(TVariableType type)
{
    switch (type) {
    case otInteger:
        return QVariant(QMetaType(QMetaType::LongLong));
    case otFloat:
        return QVariant(QMetaType(QMetaType::Double));
    case otDate:
        return QVariant(QMetaType(QMetaType::QDateTime));
    case otString:
        break;
    }
    return QVariant(QMetaType(QMetaType::QString));
}

QString BadValue(const QString& name, const QVariant& value)
{
    return QStringLiteral("Value \"%1\" does not fit variable %2").arg(value.toString(), name);
}

// The refusal of a value that names no date: a text in no date's form, a date without a day, a
// value of another type.
QString NotADate(const QString& name, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("'%1' is not a valid date for variable %2").arg(value.toString(), name);
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return QStringLiteral("The value of variable %1 is not a valid date").arg(name);
    default:
        return BadValue(name, value);
    }
}

// The value as the server gets it: typed, with the empty text and the zero date as NULL.
QVariant Converted(const QString& name, TVariableType type, const QVariant& value)
{
    // A null value gives the typed null of the declared type, whatever its own type.
    if (value.isNull())
        return NullOf(type);
    bool ok = true;
    switch (type) {
    case otInteger: {
        // A floating value is rounded; when RoundedToInt64 gives no result the value is refused.
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const std::optional<qint64> n = RoundedToInt64(value.toDouble());
            if (!n)
                throw EOracleError(BadValue(name, value));
            return QVariant(*n);
        }
        // An unsigned value beyond the signed 64-bit range is refused before the conversion is
        // tried.
        if (IsUnsignedPastInt64(value))
            throw EOracleError(BadValue(name, value));
        const qint64 n = value.toLongLong(&ok);
        if (!ok)
            throw EOracleError(BadValue(name, value));
        return QVariant(n);
    }
    case otFloat: {
        const double d = value.toDouble(&ok);
        if (!ok)
            throw EOracleError(BadValue(name, value));
        return QVariant(d);
    }
    case otDate: {
        const std::optional<QDateTime> dt = WallClockFromValue(value);
        if (!dt)
            throw EOracleError(NotADate(name, value));
        // A zero date is stored as NULL, like an empty text.
        return IsZeroDate(*dt) ? NullOf(type) : QVariant(*dt);
    }
    case otString: {
        const QString s = value.toString();
        return s.isEmpty() ? NullOf(type) : QVariant(s);
    }
    }
    // Reached only for a type value outside the four cases.
    return NullOf(type);
}

}  // namespace

// Character by character, each folded as QString folds case; the Latin letters, which make up the
// names the programs use, without a call into the Unicode tables.
bool TOracleStatement::CaseInsensitiveLess::operator()(const QString& a, const QString& b) const
{
    // ASCII letters fold by the fixed offset, so 'B' (0x42) becomes 'b' (0x62); other characters
    // go through QChar's case folding.
    const auto fold = [](QChar c) -> char16_t {
        const char16_t u = c.unicode();
        if (u < 0x80)
            return u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u;
        return c.toCaseFolded().unicode();
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y)
            return x < y;
    }
    // With an equal prefix the shorter name sorts first: "ab" before "AbC".
    return a.size() < b.size();
}

TOracleStatement::TOracleStatement(QObject* owner, TOracleSession* session) : QObject(owner), Session(session) {}

void TOracleStatement::DeclareVariable(const QString& name, TVariableType type)
{
    // Declaring again replaces the value with NULL, and the count of declarations rising makes Run
    // translate again.
    FVariables[name] = Variable{name, type, QVariant()};
    ++FDeclarations;
}

void TOracleStatement::SetVariable(const QString& name, const QVariant& value)
{
    const auto it = FVariables.find(name);
    if (it == FVariables.end())
        throw EOracleError(QStringLiteral("Variable %1 is not declared").arg(name));
    it->second.Value = Converted(it->second.Name, it->second.Type, value);
}

QVariant TOracleStatement::GetVariable(const QString& name) const
{
    const auto it = FVariables.find(name);
    if (it == FVariables.end())
        throw EOracleError(QStringLiteral("Variable %1 is not declared").arg(name));
    return it->second.Value;
}

void TOracleStatement::ClearVariables()
{
    // Declarations stay and FDeclarations is unchanged, so the cached translation is still used.
    for (auto& entry : FVariables)
        entry.second.Value = QVariant();
}

QString TOracleStatement::SqlText() const
{
    // Every line ends with a line feed, the last one too: the server keeps a trigger's source as sent.
    QString text;
    for (const QString& line : SQL)
        text += line + QLatin1Char('\n');
    return text;
}

BindList TOracleStatement::BoundValues() const
{
    BindList binds;
    binds.reserve(int(FVariables.size()));
    for (const auto& entry : FVariables) {
        const Variable& v = entry.second;
        // Values left untyped by DeclareVariable or ClearVariables go out as the typed null of
        // their declared type.
        binds.push_back({v.Name, v.Value.isNull() ? NullOf(v.Type) : v.Value});
    }
    return binds;
}

TOracleSession& TOracleStatement::RequireSession() const
{
    if (!Session)
        throw EOracleError(QStringLiteral("%1 has no session").arg(objectName().isEmpty() ? QStringLiteral("The statement") : objectName()));
    return *Session;
}

TOracleSession::Result TOracleStatement::Run(bool fetchRows)
{
    TOracleSession& session = RequireSession();
    const BindList binds = BoundValues();
    // Translation is redone when there is none yet, the session differs, its PostgreSQL setting
    // differs from the cached one, a variable was declared since, or the SQL lines changed.
    if (!FTranslated || FTranslatedFor != &session || FTranslated->Postgres != session.IsPostgres()
        || FTranslatedDeclarations != FDeclarations || FTranslatedSql != SQL) {
        FTranslated = session.Translate(SqlText(), binds);
        FTranslatedSql = SQL;
        FTranslatedDeclarations = FDeclarations;
        FTranslatedFor = &session;
    }
    return session.Execute(*FTranslated, binds, fetchRows);
}

void TOracleQuery::Execute()
{
    // Rows are not fetched; only the count of affected rows is kept.
    FRowsProcessed = Run(false).RowsAffected;
}
