#include "BindVariables.h"

#include "OracleError.h"
#include "OracleText.h"
#include "WallClock.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>

namespace {

QString PostgresCast(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QStringLiteral("::bigint");
    case QMetaType::Double:
        return QStringLiteral("::numeric");
    case QMetaType::QDateTime:
        return QStringLiteral("::timestamp");
    default:
        return QStringLiteral("::text");
    }
}

int BindIndex(const BindList& binds, const QString& name)
{
    const auto bind = std::find_if(binds.begin(), binds.end(), [&](const QPair<QString, QVariant>& b) {
        return b.first.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (bind == binds.end())
        throw EOracleError(QStringLiteral("Not all variables bound: :%1 is not declared").arg(name));
    return int(bind - binds.begin());
}

// Copies the text and hands each ":name" outside literals, quoted names and comments to the
// placeholder maker.
QString ReplaceVariables(const QString& sql, const std::function<QString(const QString&)>& placeholder)
{
    QString out;
    out.reserve(sql.size() + 16);
    for (const OracleTextPiece& piece : OracleTextPieces(sql)) {
        if (piece.Type == OracleTextPiece::Variable)
            out += placeholder(VariableName(sql, piece).toString());
        else
            out += QStringView(sql).mid(piece.Start, piece.Length);
    }
    return out;
}

}  // namespace

bool CarriesNoBinds(const QString& sql)
{
    static const QRegularExpression programUnit(
        QStringLiteral("create\\s+(?:or\\s+replace\\s+)?(?:trigger|procedure|function|package)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return MatchAtStatementStart(programUnit, sql).hasMatch();
}

namespace {

// The positional form of a statement; the maker gives the placeholder of a variable (its index in
// the bind list) and may note it among the placeholders' variables.
PositionalText Positional(const QString& sql, const BindList& binds,
                          const std::function<QString(int bind, QVector<int>* order)>& placeholder)
{
    PositionalText result;
    if (CarriesNoBinds(sql)) {
        result.Text = sql;
        return result;
    }
    result.Text = ReplaceVariables(sql, [&](const QString& name) { return placeholder(BindIndex(binds, name), &result.Binds); });
    return result;
}

}  // namespace

// Qt's Oracle driver binds a QDateTime as a timestamp with the zone of its spec, which the server
// moves into the session's zone when it meets a DATE column; a local QDateTime does not even exist
// for a time the zone skips. A date therefore goes as its wall-clock text, read by to_date, which
// no zone touches (a DATE keeps whole seconds, so the text carries none of their fractions).
PositionalText OraclePositional(const QString& sql, const BindList& binds)
{
    return Positional(sql, binds, [&](int bind, QVector<int>* order) {
        order->push_back(bind);
        return binds[bind].second.typeId() == QMetaType::QDateTime ? QStringLiteral("to_date(?, 'YYYY-MM-DD HH24:MI:SS')")
                                                                    : QStringLiteral("?");
    });
}

PositionalText PostgresPositional(const QString& sql, const BindList& binds)
{
    return Positional(sql, binds, [&](int bind, QVector<int>* order) {
        int number = int(order->indexOf(bind));
        if (number < 0) {
            number = int(order->size());
            order->push_back(bind);
        }
        return QStringLiteral("$%1%2").arg(number + 1).arg(PostgresCast(binds[bind].second));
    });
}

QVector<QVariant> ValuesInOrder(const PositionalText& text, const BindList& binds)
{
    QVector<QVariant> values;
    values.reserve(text.Binds.size());
    for (const int bind : text.Binds) {
        const QVariant& value = binds.at(bind).second;
        if (value.typeId() != QMetaType::QDateTime)
            values.push_back(value);
        else if (value.isNull())
            values.push_back(QVariant(QMetaType(QMetaType::QString)));
        else
            values.push_back(QVariant(WallClock(value.toDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    }
    return values;
}

QVector<bool> OutPlaceholders(const PositionalText& text, const BindList& binds, const QStringList& outBinds)
{
    QVector<bool> out;
    out.reserve(text.Binds.size());
    for (const int bind : text.Binds)
        out.push_back(outBinds.contains(binds.at(bind).first, Qt::CaseInsensitive));
    return out;
}

OracleDriverCall OracleDriverStatement(const QString& sql, const BindList& binds, const QStringList& outBinds)
{
    const PositionalText text = OraclePositional(sql, binds);
    return {text.Text, ValuesInOrder(text, binds), OutPlaceholders(text, binds, outBinds)};
}
