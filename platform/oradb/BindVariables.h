#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// Bind variables by name, as a statement holds them: (name, typed value).
using BindList = QVector<QPair<QString, QVariant>>;

// A statement whose ":name" variables are replaced by the driver's positional placeholders.
struct PositionalText {
    QString Text;
    QVector<int> Binds;  // for each placeholder in order: the index of its variable in the bind list
};

// True for the statements whose body the server keeps as program text (create [or replace]
// trigger, procedure, function, package): a ":new.CODE" in there is not a bind variable, as
// Oracle's own clients see it.
bool CarriesNoBinds(const QString& sql);

// Variables are looked for outside literals, quoted names and comments, as the Oracle server reads
// the text (OracleText.h); a text left open raises EOracleError.

// The Oracle server's form: every occurrence of a variable becomes one "?", a date variable's
// "to_date(?, 'YYYY-MM-DD HH24:MI:SS')".
PositionalText OraclePositional(const QString& sql, const BindList& binds);

// The PostgreSQL form: each variable becomes "$n" with the cast of its declared type, the same
// number wherever the variable occurs again, so that the server can plan ":p is null" or
// "coalesce(:p, 0)" as the Oracle server does.
PositionalText PostgresPositional(const QString& sql, const BindList& binds);

// The values of a positional text for Qt's Oracle driver, in the order of its placeholders; a
// date as its wall-clock text "yyyy-MM-dd hh:mm:ss" (a text NULL for NULL).
QVector<QVariant> ValuesInOrder(const PositionalText& text, const BindList& binds);

// For each placeholder of a positional text: whether its variable is one the server writes into
// (an out variable, such as the target of "returning ... into").
QVector<bool> OutPlaceholders(const PositionalText& text, const BindList& binds, const QStringList& outBinds);

// What reaches Qt's Oracle driver for a statement and its variables: the text to prepare, the
// values to bind in order, and which of them the server fills.
struct OracleDriverCall {
    QString Text;
    QVector<QVariant> Values;
    QVector<bool> Out;
};
OracleDriverCall OracleDriverStatement(const QString& sql, const BindList& binds, const QStringList& outBinds = {});
