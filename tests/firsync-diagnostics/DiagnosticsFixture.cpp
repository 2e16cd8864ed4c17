/*
 * Builds the fixture around the main window. A setup session logs on to the access-control
 * database, creates its tables and commits. The settings file is then rewritten with logon
 * sections for both test databases before the window is created. FSVardo points at the window only
 * while it lives, and the window's own session is logged on if it did not connect by itself.
 * Execute and Insert run through that same session, so they see exactly what the window sees.
 */
#include "DiagnosticsFixture.h"

#include "IniFile.h"
#include "OracleQuery.h"
#include "Scrambler.h"

#include <QFile>

namespace {

// Writes one logon section: the connect string, the user name and the password passed through
// XorEncode.
void WriteLogon(TIniFile& ini, const QString& section, const TestDatabase& database)
{
    ini.WriteString(section, QStringLiteral("Database"), database.ConnectString());
    ini.WriteString(section, QStringLiteral("UserName"), database.UserName());
    ini.WriteString(section, QStringLiteral("Password"), XorEncode(database.Password()));
}

}  // namespace

DiagnosticsWindow::DiagnosticsWindow()
{
    {
        // The setup session has its own scope, so it is committed and destroyed before the window
        // opens and reads the new tables.
        TOracleSession setup;
        FVardo.LogOn(setup);
        CreateAccessControlTables(setup);
        setup.Commit();
    }
    // The file is removed first so that no section from an earlier run stays in it.
    QFile::remove(SettingsFilePath());
    TIniFile ini(SettingsFilePath());
    WriteLogon(ini, QStringLiteral("LoginV"), FVardo);
    WriteLogon(ini, QStringLiteral("Login"), FUrv);

    FWindow = std::make_unique<TFSVardo>();
    FSVardo = FWindow.get();
    // The window may already have connected from the settings file; the fixture logs on only when
    // it did not.
    if (!FWindow->osVardo->Connected())
        FVardo.LogOn(*FWindow->osVardo);
}

DiagnosticsWindow::~DiagnosticsWindow()
{
    // The global pointer is cleared before the window is destroyed, so nothing reaches a dead
    // window through it.
    FSVardo = nullptr;
    FWindow.reset();  // logs off before the databases are dropped
}

void DiagnosticsWindow::Execute(const QString& sql)
{
    TOracleQuery query(nullptr, FWindow->osVardo);
    query.SQL << sql;
    query.Execute();
}

void DiagnosticsWindow::Insert(const CardHolder& holder)
{
    TOracleQuery query(nullptr, FWindow->osVardo);
    query.SQL << QStringLiteral("insert into CLITAB (N, CODE, NUMBER_, NUM_KD, F_NAME, S_NAME, M_NAME, CLI_KIND, DEPAR)")
              << QStringLiteral("values (:N, :CODE, :NUMBER_, :NUM_KD, :F_NAME, :S_NAME, :M_NAME, :CLI_KIND, :DEPAR)");
    query.DeclareVariable(QStringLiteral("N"), otInteger);
    query.DeclareVariable(QStringLiteral("CODE"), otFloat);  // codes beyond 32 bits; exact in a double
    query.DeclareVariable(QStringLiteral("NUMBER_"), otString);
    query.DeclareVariable(QStringLiteral("NUM_KD"), otString);
    query.DeclareVariable(QStringLiteral("F_NAME"), otString);
    query.DeclareVariable(QStringLiteral("S_NAME"), otString);
    query.DeclareVariable(QStringLiteral("M_NAME"), otString);
    query.DeclareVariable(QStringLiteral("CLI_KIND"), otInteger);
    query.DeclareVariable(QStringLiteral("DEPAR"), otString);
    // N counts up from 1 for the whole fixture and is not reset by ClearCards, so every inserted
    // row gets a distinct N.
    query.SetVariable(QStringLiteral("N"), FNextN++);
    // Only present values are set; an absent code or number leaves its variable unset.
    if (holder.Code)
        query.SetVariable(QStringLiteral("CODE"), double(*holder.Code));
    if (holder.Number)
        query.SetVariable(QStringLiteral("NUMBER_"), *holder.Number);
    query.SetVariable(QStringLiteral("NUM_KD"), holder.NumKd);
    query.SetVariable(QStringLiteral("F_NAME"), holder.Surname);
    query.SetVariable(QStringLiteral("S_NAME"), holder.FirstName);
    query.SetVariable(QStringLiteral("M_NAME"), holder.Patronymic);
    query.SetVariable(QStringLiteral("CLI_KIND"), holder.Kind);
    query.SetVariable(QStringLiteral("DEPAR"), holder.Department);
    query.Execute();
}
