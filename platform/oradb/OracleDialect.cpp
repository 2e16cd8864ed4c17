#include "OracleDialect.h"

#include "OracleText.h"

#include <QRegularExpression>
#include <QStringList>
#include <functional>

namespace {

using Re = QRegularExpression;
constexpr auto CI = QRegularExpression::CaseInsensitiveOption;
constexpr auto CIDot = QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption;

// Replaces each match of the pattern by what the function makes of it.
QString ReplaceEach(const QString& sql, const Re& pattern, const std::function<QString(const QRegularExpressionMatch&)>& with)
{
    QString out;
    int last = 0;
    auto it = pattern.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        out += sql.mid(last, m.capturedStart() - last) + with(m);
        last = m.capturedEnd();
    }
    return out + sql.mid(last);
}

// Literals and quoted names are lifted out while the statement is rewritten, so that no rule
// ever touches the text inside quotes; each is replaced by a marker holding its index. Comments
// are dropped, as no rule is to see them either (and PostgreSQL would read a "/*" inside one as
// the start of a nested comment).
struct Literals {
    struct Lifted {
        QString Text;        // as PostgreSQL is to read it
        bool Empty = false;  // a literal of the empty text
    };
    QVector<Lifted> Texts;

    QString Lift(const QString& sql)
    {
        QString out;
        out.reserve(sql.size());
        for (const OracleTextPiece& piece : OracleTextPieces(sql)) {
            const QStringView text = QStringView(sql).mid(piece.Start, piece.Length);
            switch (piece.Type) {
            case OracleTextPiece::Literal:
                Texts.push_back(PostgresLiteral(LiteralValue(text)));
                out += Marker(Texts.size() - 1);
                break;
            case OracleTextPiece::QuotedName:
                Texts.push_back({text.toString()});
                out += Marker(Texts.size() - 1);
                break;
            case OracleTextPiece::Comment:
                out += QLatin1Char(' ');
                break;
            case OracleTextPiece::Code:
            case OracleTextPiece::Variable:
                out += text;
                break;
            }
        }
        return out;
    }

    // Every literal form of Oracle (q'[...]' among them) as PostgreSQL's plain one.
    static Lifted PostgresLiteral(QString value)
    {
        const bool empty = value.isEmpty();
        return {QLatin1Char('\'') + value.replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''), empty};
    }

    static QString Marker(int index) { return QStringLiteral("\x01%1\x02").arg(index); }

    QString Restore(const QString& sql, bool emptyAsNull) const
    {
        static const Re marker(QStringLiteral("\x01(\\d+)\x02"));
        return ReplaceEach(sql, marker, [&](const QRegularExpressionMatch& m) {
            const Lifted& lifted = Texts.at(m.captured(1).toInt());
            // Oracle stores the empty text as NULL; PostgreSQL would keep an empty string.
            return (emptyAsNull && lifted.Empty) ? QStringLiteral("NULL") : lifted.Text;
        });
    }
};

QString FirstWord(const QString& sql)
{
    static const Re word(QStringLiteral("\\s*\\(*\\s*([A-Za-z]+)"));
    return MatchAtStatementStart(word, sql).captured(1).toLower();
}

QString DdlTypes(QString sql)
{
    static const Re anyScale(QStringLiteral("\\bnumber\\s*\\(\\s*\\*\\s*,\\s*0\\s*\\)"), CI);
    static const Re precisionScale(QStringLiteral("\\bnumber\\s*\\(\\s*(\\d+)\\s*,\\s*(\\d+)\\s*\\)"), CI);
    static const Re precision(QStringLiteral("\\bnumber\\s*\\(\\s*(\\d+)\\s*\\)"), CI);
    static const Re number(QStringLiteral("\\bnumber\\b"), CI);
    static const Re varchar2(QStringLiteral("\\bvarchar2\\b"), CI);
    sql.replace(anyScale, QStringLiteral("numeric(38,0)"));
    sql.replace(precisionScale, QStringLiteral("numeric(\\1,\\2)"));
    sql.replace(precision, QStringLiteral("numeric(\\1)"));
    sql.replace(number, QStringLiteral("numeric"));
    sql.replace(varchar2, QStringLiteral("varchar"));
    // Oracle's date carries the time of day to the second.
    static const Re dateColumn(QStringLiteral("\\b(\\w+)(\\s+)date\\b"), CI);
    return ReplaceEach(sql, dateColumn, [](const QRegularExpressionMatch& m) {
        if (m.captured(1).compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
            return m.captured(0);
        return m.captured(1) + m.captured(2) + QStringLiteral("timestamp(0)");
    });
}

QString Sequences(QString sql)
{
    static const Re nextval(QStringLiteral("\\b(\\w+)\\.nextval\\b"), CI);
    static const Re currval(QStringLiteral("\\b(\\w+)\\.currval\\b"), CI);
    sql.replace(nextval, QStringLiteral("nextval('\\1')"));
    sql.replace(currval, QStringLiteral("currval('\\1')"));
    return sql;
}

QString DropDual(QString sql)
{
    static const Re dual(QStringLiteral("\\s+from\\s+dual\\b"), CI);
    return sql.replace(dual, QString());
}

// alias.ROWID becomes the row's physical address as text; in the select list it keeps the name ROWID.
// Compared with a variable (the text read before), it is the address itself that is compared, so
// that the server goes straight to the row instead of reading the whole table.
QString RowIds(const QString& sql)
{
    static const Re rowid(QStringLiteral("\\b(\\w+)\\.rowid\\b(\\s*=\\s*:[A-Za-z_][\\w$#]*)?"), CI);
    static const Re clause(QStringLiteral("\\b(select|from|where|order|group|having|set|values|on)\\b"), CI);
    return ReplaceEach(sql, rowid, [&](const QRegularExpressionMatch& m) {
        QString keyword;
        auto kit = clause.globalMatch(sql.left(m.capturedStart()));
        while (kit.hasNext())
            keyword = kit.next().captured(1).toLower();
        if (keyword == QLatin1String("select"))
            return m.captured(1) + QStringLiteral(".ctid::text as ROWID") + m.captured(2);
        if (m.hasCaptured(2))
            return m.captured(1) + QStringLiteral(".ctid") + m.captured(2) + QStringLiteral("::tid");
        return m.captured(1) + QStringLiteral(".ctid::text");
    });
}

QStringList SplitTopLevel(const QString& text, const Re& separator)
{
    QStringList parts;
    int depth = 0;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('('))
            ++depth;
        else if (text[i] == QLatin1Char(')'))
            --depth;
        else if (depth == 0) {
            const auto m = separator.match(text, i, QRegularExpression::NormalMatch,
                                           QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                parts << text.mid(start, i - start).trimmed();
                start = m.capturedEnd();
                i = start - 1;
            }
        }
    }
    parts << text.mid(start).trimmed();
    return parts;
}

// Oracle's outer join: "from A a, B b where b.K(+) = a.K" becomes "from A a left join B b on b.K = a.K".
QString OuterJoins(const QString& sql)
{
    if (!sql.contains(QLatin1String("(+)")))
        return sql;
    static const Re shape(QStringLiteral("^(.*?\\bfrom\\s+)(.*?)(\\s+where\\s+)(.*?)(\\s+(?:group\\s+by|order\\s+by|having)\\b.*)?$"), CIDot);
    const auto m = shape.match(sql);
    if (!m.hasMatch())
        return sql;
    static const Re comma(QStringLiteral(","));
    static const Re andWord(QStringLiteral("\\band\\b"), CI);
    static const Re outerColumn(QStringLiteral("\\b(\\w+)\\.\\w+\\s*\\(\\+\\)"));
    static const Re blanks(QStringLiteral("\\s+"));
    static const Re outerMark(QStringLiteral("\\s*\\(\\+\\)"));

    struct Table {
        QString Text;
        QString Alias;
        QStringList On;
    };
    QVector<Table> tables;
    for (const QString& item : SplitTopLevel(m.captured(2), comma)) {
        const QStringList words = item.split(blanks, Qt::SkipEmptyParts);
        tables.push_back({item, words.isEmpty() ? QString() : words.last(), {}});
    }
    QStringList where;
    for (const QString& condition : SplitTopLevel(m.captured(4), andWord)) {
        const auto outer = outerColumn.match(condition);
        auto table = std::find_if(tables.begin(), tables.end(), [&](const Table& t) {
            return outer.hasMatch() && t.Alias.compare(outer.captured(1), Qt::CaseInsensitive) == 0;
        });
        if (table == tables.end()) {
            where << condition;
            continue;
        }
        table->On << QString(condition).remove(outerMark);
    }
    QStringList inner;
    QStringList joins;
    for (const Table& t : tables) {
        if (t.On.isEmpty())
            inner << t.Text;
        else
            joins << QStringLiteral("left join ") + t.Text + QStringLiteral(" on ") + t.On.join(QStringLiteral(" and "));
    }
    QString out = m.captured(1) + inner.join(QStringLiteral(" cross join ")) + QLatin1Char('\n') + joins.join(QLatin1Char('\n'));
    if (!where.isEmpty())
        out += m.captured(3) + where.join(QStringLiteral("\nand "));
    return out + m.captured(5);
}

// Oracle joins texts with || as if a NULL were the empty text; PostgreSQL's || gives NULL then. A
// chain of plain operands (columns, bind variables, literals) becomes concat(), which skips NULLs,
// and an empty result is NULL again, as Oracle has it.
QString Concatenations(const QString& sql)
{
    static const QString operand = QStringLiteral("(?:\x01\\d+\x02|:?[A-Za-z_][\\w$#]*(?:\\.[A-Za-z_][\\w$#]*)?)");
    static const Re chain(QStringLiteral("(?<![\\w$#.:])%1(?:\\s*\\|\\|\\s*%1)+(?![\\w$#.(]|\\s*\\()").arg(operand));
    static const Re bars(QStringLiteral("\\s*\\|\\|\\s*"));
    return ReplaceEach(sql, chain, [](const QRegularExpressionMatch& m) {
        return QStringLiteral("nullif(concat(%1), '')").arg(m.captured(0).split(bars).join(QStringLiteral(", ")));
    });
}

QString Dml(const QString& sql)
{
    return Concatenations(OuterJoins(RowIds(DropDual(Sequences(sql)))));
}

// The row trigger "create or replace trigger T BEFORE INSERT on X FOR EACH ROW BEGIN ... END;" becomes a
// trigger function holding the block and a trigger that calls it.
bool TriggerForm(const QString& sql, QStringList* out)
{
    static const Re trigger(QStringLiteral("^\\s*create\\s+or\\s+replace\\s+trigger\\s+(\\w+)\\s+"
                                           "((?:before|after)\\s+.*?\\s+on\\s+\\w+\\s+for\\s+each\\s+row)\\s+"
                                           "begin\\b(.*)\\bend\\s*;?\\s*$"),
                            CIDot);
    const auto m = trigger.match(sql);
    if (!m.hasMatch())
        return false;
    const QString name = m.captured(1);
    QString body = Dml(m.captured(3));
    static const Re rowReference(QStringLiteral(":(new|old)\\."), CI);
    body.replace(rowReference, QStringLiteral("\\1."));
    *out << QStringLiteral("create or replace function %1_FN() returns trigger language plpgsql as $$\nbegin%2"
                           "return new;\nend;\n$$").arg(name, body)
         << QStringLiteral("create or replace trigger %1 %2 execute function %1_FN()").arg(name, m.captured(2));
    return true;
}

}  // namespace

bool IsDdlStatement(const QString& sql)
{
    static const QStringList ddl{QStringLiteral("create"), QStringLiteral("alter"), QStringLiteral("drop"),
                                 QStringLiteral("truncate"), QStringLiteral("rename"), QStringLiteral("comment"),
                                 QStringLiteral("grant"), QStringLiteral("revoke")};
    return ddl.contains(FirstWord(sql));
}

QStringList OracleToPostgresStatements(const QString& oracleSql)
{
    Literals literals;
    const QString lifted = literals.Lift(oracleSql);
    QStringList translated;
    if (!TriggerForm(lifted, &translated))
        translated << (IsDdlStatement(lifted) ? Sequences(DdlTypes(lifted)) : Dml(lifted));
    const bool dml = !IsDdlStatement(lifted);
    for (QString& statement : translated)
        statement = literals.Restore(statement, dml);
    return translated;
}

QString OracleToPostgres(const QString& oracleSql)
{
    return OracleToPostgresStatements(oracleSql).join(QStringLiteral(";\n"));
}
