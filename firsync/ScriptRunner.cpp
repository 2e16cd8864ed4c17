#include "SVardo.h"

#include "Dialogs.h"
#include "ErrList.h"
#include "OperatorPassword.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kSchemaScriptResource = QStringLiteral(":/resources/TimeAccountingSchema.sql");

// The bind variable through which the TIMEKEEPERS seed row takes the initial operator password.
const QString kPasswordVariable = QStringLiteral("PASSW");

QStringList ReadSchemaScript()
{
    QFile file(kSchemaScriptResource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();  // the line feed that ends the file's last line
    return lines;
}

bool TakesOperatorPassword(const QStringList& statement)
{
    static const QRegularExpression placeholder(QStringLiteral(":%1\\b").arg(kPasswordVariable),
                                                QRegularExpression::CaseInsensitiveOption);
    return statement.join(QLatin1Char('\n')).contains(placeholder);
}

// Frees the error-list window however the run ends.
struct ErrListScope {
    explicit ErrListScope(QWidget* owner) { FErrList = new TFErrList(owner); }
    ~ErrListScope() { delete FErrList; }
    ErrListScope(const ErrListScope&) = delete;
    ErrListScope& operator=(const ErrListScope&) = delete;
};

} // namespace

void TFSVardo::CreateScriptComponents()
{
    Q_INIT_RESOURCE(SchemaScript);  // the resource lives in a static library
    Q1 = new TOracleQuery(this, osURV);
    RVardo = ReadSchemaScript();
}

void TFSVardo::BSkriptClick()
{
    QString password;
    if (!AskOperatorPassword(this, password))
        return;

    ErrListScope errList(this);
    FErrList->AddLine(QString());
    FErrList->AddLine(QStringLiteral("Команды не выполнившиеся в базе УРВ"));

    bool failed = false;
    Q1->SQL.clear();
    for (const QString& line : std::as_const(RVardo)) {
        const int terminator = line.indexOf(QLatin1Char('@'));
        if (terminator < 0) {
            if (!line.isEmpty())
                Q1->SQL << line;
            continue;
        }
        if (terminator > 0)
            Q1->SQL << line.left(terminator);
        if (!ExecuteScriptStatement(password)) {
            failed = true;
            FErrList->AddLine(QString());
            for (const QString& statementLine : std::as_const(Q1->SQL))
                FErrList->AddLine(statementLine);
            FErrList->AddLine(QStringLiteral(";"));
        }
        Q1->SQL.clear();
    }

    if (!failed) {
        MessageDlg(QStringLiteral("Выполнение скрипта завершено."), mtInformation, mbOK);
        return;
    }
    MessageDlg(QStringLiteral("Выполнение скрипта завершено с ошибками!"), mtInformation, mbOK);
    FErrList->exec();
}

bool TFSVardo::ExecuteScriptStatement(const QString& operatorPassword)
{
    const bool takesPassword = TakesOperatorPassword(Q1->SQL);
    if (takesPassword) {
        Q1->DeclareVariable(kPasswordVariable, otString);
        Q1->SetVariable(kPasswordVariable, operatorPassword);
    }
    bool executed = true;
    try {
        Q1->Execute();
    } catch (...) {
        // Whatever the cause, the statement goes to the failure list and the run goes on.
        executed = false;
    }
    if (takesPassword)
        Q1->ClearVariables();  // the password does not stay with the statement
    return executed;
}
