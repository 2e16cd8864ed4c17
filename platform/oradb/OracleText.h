#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <QVector>

// One piece of a statement's text as the Oracle server reads it.
struct OracleTextPiece {
    enum Kind {
        Code,        // everything the other kinds leave
        Literal,     // '...' with '' inside, q'[...]' and its kin, N'...' and nq'...'
        QuotedName,  // "..."
        Comment,     // -- to the end of the line (the line feed is code), or /* ... */
        Variable,    // :name (not a "::" cast, not ":=")
    };
    Kind Type;
    int Start;
    int Length;
};

// The statement cut into pieces, in order, covering the whole text. A literal, quoted name or
// block comment left open raises EOracleError, as the Oracle server refuses such a text.
QVector<OracleTextPiece> OracleTextPieces(const QString& sql);

// The text a literal piece stands for: what lies between its delimiters, '' read as ' in the
// plain form.
QString LiteralValue(QStringView literal);

// A variable piece's name, without its colon.
inline QStringView VariableName(const QString& sql, const OracleTextPiece& piece)
{
    return QStringView(sql).mid(piece.Start + 1, piece.Length - 1);
}

// The pattern matched where the statement's first word is: after the blanks and comments that
// open the text.
QRegularExpressionMatch MatchAtStatementStart(const QRegularExpression& pattern, const QString& sql);
