#pragma once

#include "OracleSession.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <map>

enum TVariableType { otInteger, otFloat, otString, otDate };

// What a statement and a data set share: the SQL text as lines, the session, and the declared
// bind variables. A variable keeps its last value until set again or cleared; a cleared (or never
// set) variable binds NULL. Variable names match without regard to case. An empty text and the
// zero date (or an unset QDateTime) bind NULL, as the Oracle server stores them; any other invalid
// date is refused. Dates are kept as wall-clock time (WallClock.h).
class TOracleStatement : public QObject {
    Q_OBJECT
public:
    explicit TOracleStatement(QObject* owner = nullptr, TOracleSession* session = nullptr);

    TOracleSession* Session;
    QStringList SQL;  // the statement's lines: clear, append, count, line by index, replace

    void DeclareVariable(const QString& name, TVariableType type);
    void SetVariable(const QString& name, const QVariant& value);  // raises when not declared
    QVariant GetVariable(const QString& name) const;
    void ClearVariables();

protected:
    QString SqlText() const;  // the lines, each followed by a line feed
    BindList BoundValues() const;
    TOracleSession& RequireSession() const;  // raises when the statement has no session
    // Runs the statement with the variables' current values. The text is translated for the
    // session's server once, and again only when the SQL, the declared variables or the session change.
    TOracleSession::Result Run(bool fetchRows);

private:
    struct Variable {
        QString Name;
        TVariableType Type;
        QVariant Value;  // null QVariant binds NULL
    };
    // Names compare without regard to case, so a look-up needs no upper-case copy of the name.
    struct CaseInsensitiveLess {
        bool operator()(const QString& a, const QString& b) const;
    };
    std::map<QString, Variable, CaseInsensitiveLess> FVariables;
    int FDeclarations = 0;  // counts the declarations, so that a new one is seen

    // The last translation and what it was made from.
    std::shared_ptr<const TOracleSession::Statement> FTranslated;
    QStringList FTranslatedSql;
    int FTranslatedDeclarations = -1;
    const TOracleSession* FTranslatedFor = nullptr;
};

// A statement that is executed: DML, DDL, PL/SQL.
class TOracleQuery : public TOracleStatement {
    Q_OBJECT
public:
    using TOracleStatement::TOracleStatement;

    void Execute();  // raises EOracleError
    int RowsProcessed() const { return FRowsProcessed; }

private:
    int FRowsProcessed = 0;
};
