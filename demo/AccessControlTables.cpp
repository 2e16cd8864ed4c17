/*
 * Splits the bundled SQL script into statements and runs them in order through one query on the
 * given session.
 */
#include "AccessControlTables.h"

#include "OracleError.h"
#include "OracleQuery.h"

#include <QFile>

QStringList AccessControlStatements()
{
    Q_INIT_RESOURCE(demo);  // the resource lives in a static library
    QFile file(QStringLiteral(":/demo/AccessControlTables.sql"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw Exception(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    QStringList statements;
    QStringList lines;
    // A line holding only ";" ends a statement; lines beginning with "--" and blank lines are
    // dropped, and text after the last ";" never becomes a statement.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.trimmed() == QLatin1String(";")) {
            statements << lines.join(QLatin1Char('\n'));
            lines.clear();
        } else if (!line.startsWith(QLatin1String("--")) && !line.trimmed().isEmpty()) {
            lines << line;
        }
    }
    return statements;
}

void CreateAccessControlTables(TOracleSession& session)
{
    TOracleQuery query(nullptr, &session);
    for (const QString& statement : AccessControlStatements()) {
        // Each statement is split back into lines, since the query's SQL is a list of them.
        query.SQL = statement.split(QLatin1Char('\n'));
        query.Execute();
    }
}
