/*
 * Cuts a statement's text into pieces the way the Oracle server reads it: comments, literals in
 * the plain, national and q-quoted forms, quoted names, bind variables, and code in between.
 * PieceAt decides which piece starts at one place and where it ends. OracleTextPieces walks the
 * text with it, joining runs of code into single pieces, and MatchAtStatementStart uses it to step
 * over the comments that open a text. A literal, quoted name or block comment left open raises
 * EOracleError showing the piece's opening characters.
 */
#include "OracleText.h"

#include "OracleError.h"

#include <utility>

namespace {

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

// The closing delimiter of a q-quote: the bracket's partner, or the same character.
QChar QuoteCloser(QChar open)
{
    switch (open.unicode()) {
    case '[':
        return QLatin1Char(']');
    case '{':
        return QLatin1Char('}');
    case '(':
        return QLatin1Char(')');
    case '<':
        return QLatin1Char('>');
    default:
        return open;
    }
}

[[noreturn]] void NotTerminated(const char* what, const QString& sql, int start)
{
    // Shows at most 40 characters from the piece's start, with whitespace squeezed, and adds "..."
    // when more text follows.
    constexpr int Shown = 40;
    QString opening = sql.mid(start, Shown).simplified();
    if (sql.size() - start > Shown)
        opening += QStringLiteral("...");
    throw EOracleError(QStringLiteral("%1 not properly terminated: %2").arg(QLatin1String(what), opening));
}

// Where the opening quote of a literal that starts at i is (after its N, q or nq), or -1 when
// no literal starts there; a prefix counts only at the start of a word.
int OpeningQuote(const QString& sql, int i, bool* qQuote)
{
    *qQuote = false;
    int at = i;
    if (sql[at] == QLatin1Char('\''))
        return at;
    // A letter preceded by a name character is part of a word; for example, at the n of "kn'a'" no
    // literal starts, and the literal is found later at the quote itself.
    if (i > 0 && IsNameChar(sql[i - 1]))
        return -1;
    if (sql[at] == QLatin1Char('n') || sql[at] == QLatin1Char('N'))
        ++at;
    if (at < sql.size() && (sql[at] == QLatin1Char('q') || sql[at] == QLatin1Char('Q'))) {
        *qQuote = true;
        ++at;
    }
    // A prefix must be followed by a quote: "nq'" gives the quote at i + 2, while a lone "n" or
    // "nx" gives -1.
    return at > i && at < sql.size() && sql[at] == QLatin1Char('\'') ? at : -1;
}

// The end of the literal whose opening quote is at the given place.
int LiteralEnd(const QString& sql, int start, int quote, bool qQuote)
{
    if (qQuote) {
        const int open = quote + 1;
        // The delimiter is the character right after the quote and may not be a blank.
        if (open >= sql.size() || sql[open].isSpace())
            NotTerminated("Quoted string", sql, start);
        // Example: for "q'[a]'", the quote is at 1 and the delimiter at 2; "]'" is found at 4, so
        // the literal ends at 6.
        const QChar closing[] = {QuoteCloser(sql[open]), QLatin1Char('\'')};
        const int close = int(sql.indexOf(QStringView(closing, 2), open + 1));
        if (close < 0)
            NotTerminated("Quoted string", sql, start);
        return close + 2;
    }
    for (int i = quote + 1; i < sql.size(); ++i) {
        if (sql[i] != QLatin1Char('\''))
            continue;
        // A doubled quote inside a plain literal stands for one quote and does not end it, so
        // 'it''s' ends after its last quote.
        if (i + 1 < sql.size() && sql[i + 1] == QLatin1Char('\'')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    NotTerminated("Quoted string", sql, start);
}

// The piece other than code that starts at i, with its end; Code when none starts there.
std::pair<OracleTextPiece::Kind, int> PieceAt(const QString& sql, int i)
{
    const int n = sql.size();
    const QChar c = sql[i];
    const QChar next = i + 1 < n ? sql[i + 1] : QChar();
    if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        // The comment stops before the line feed, which stays code.
        const int end = int(sql.indexOf(QLatin1Char('\n'), i));
        return {OracleTextPiece::Comment, end < 0 ? n : end};
    }
    if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const int close = int(sql.indexOf(QLatin1String("*/"), i + 2));
        if (close < 0)
            NotTerminated("Comment", sql, i);
        return {OracleTextPiece::Comment, close + 2};
    }
    if (c == QLatin1Char('"')) {
        // A quoted name has no escape; it ends at the next double quote.
        const int close = int(sql.indexOf(QLatin1Char('"'), i + 1));
        if (close < 0)
            NotTerminated("Quoted name", sql, i);
        return {OracleTextPiece::QuotedName, close + 1};
    }
    if (c == QLatin1Char(':')) {
        // Example: in "x::int" neither colon starts a variable, and ":=" is code, because a
        // variable needs a letter or underscore after its colon.
        const bool variable = (next.isLetter() || next == QLatin1Char('_')) && (i == 0 || sql[i - 1] != QLatin1Char(':'));
        int end = i + 1;
        while (variable && end < n && IsNameChar(sql[end]))
            ++end;
        return {variable ? OracleTextPiece::Variable : OracleTextPiece::Code, end};
    }
    bool qQuote = false;
    const int quote = OpeningQuote(sql, i, &qQuote);
    if (quote >= 0)
        return {OracleTextPiece::Literal, LiteralEnd(sql, i, quote, qQuote)};
    // A single code character; OracleTextPieces joins such characters into one piece.
    return {OracleTextPiece::Code, i + 1};
}

}  // namespace

QVector<OracleTextPiece> OracleTextPieces(const QString& sql)
{
    QVector<OracleTextPiece> pieces;
    // Example: "a = :b" gives Code at 0 with length 4, then Variable at 4 with length 2.
    int code = 0;  // where the code not yet added starts
    for (int i = 0; i < sql.size();) {
        const auto [kind, end] = PieceAt(sql, i);
        if (kind != OracleTextPiece::Code) {
            if (code < i)
                pieces.push_back({OracleTextPiece::Code, code, i - code});
            pieces.push_back({kind, i, end - i});
            code = end;
        }
        i = end;
    }
    if (code < sql.size())
        pieces.push_back({OracleTextPiece::Code, code, int(sql.size()) - code});
    return pieces;
}

QString LiteralValue(QStringView literal)
{
    const int quote = int(literal.indexOf(QLatin1Char('\'')));
    // Expects a whole Literal piece. Example: for q'[ab]' the quote is at 1, so the value is the 2
    // characters from index 3: "ab".
    if (quote > 0 && literal[quote - 1].toLower() == QLatin1Char('q'))
        return literal.mid(quote + 2, literal.size() - quote - 4).toString();  // within the delimiters
    // Example: N'it''s' (8 characters) gives "it''s", which becomes "it's".
    return literal.mid(quote + 1, literal.size() - quote - 2).toString().replace(QLatin1String("''"), QLatin1String("'"));
}

QRegularExpressionMatch MatchAtStatementStart(const QRegularExpression& pattern, const QString& sql)
{
    int i = 0;
    while (i < sql.size()) {
        if (sql[i].isSpace()) {
            ++i;
            continue;
        }
        // Only a '-' or '/' can open a comment; any other character, or a '-' that opens none, is
        // where the first word is.
        if (sql[i] != QLatin1Char('-') && sql[i] != QLatin1Char('/'))
            break;
        const auto [kind, end] = PieceAt(sql, i);
        if (kind != OracleTextPiece::Comment)
            break;
        i = end;
    }
    // The match is anchored at that place, and its positions count from the start of the whole
    // text.
    return pattern.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
}
