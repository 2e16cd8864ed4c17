/*
 * Prepares the updater tests: one database per suite that holds TARV_PARAMS with its seed row, a
 * logon written to the settings file before each test, and a folder "work" inside Outer that is
 * made current. A test calls Start to build the data module and then the update window, and Renew
 * to type an address and press BBRenew. Every box the updater raises goes through the dialog hook
 * set in SetUp. The hook records the box, whether the wait window was visible, whether BBRenew was
 * enabled and which files work held at that moment, and then answers it. TearDown destroys the
 * window before the module and clears the global pointers and the hook.
 */
#include "UpdaterTestSupport.h"

#include "IniFile.h"
#include "OracleQuery.h"
#include "OracleSession.h"
#include "LogonSettings.h"
#include "Wait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QLineEdit>

// Created once in SetUpTestSuite and deleted in TearDownTestSuite; each SetUp takes its connect
// string, user name and password from it.
TestDatabase* UpdaterTest::Database = nullptr;

namespace {

// The ADDRESS variable is declared and given a value only when the text names :ADDRESS, so other
// statements need no value for it.
void Execute(TOracleSession& session, const QString& sql, const QVariant& address = {})
{
    TOracleQuery query(nullptr, &session);
    query.SQL << sql;
    if (sql.contains(QLatin1String(":ADDRESS"))) {
        query.DeclareVariable(QStringLiteral("ADDRESS"), otString);
        query.SetVariable(QStringLiteral("ADDRESS"), address);
    }
    query.Execute();
}

} // namespace

void CreateParamsTable(TOracleSession& session)
{
    Execute(session, QStringLiteral("create table TARV_PARAMS (TFIRE number(*, 0), LASTRELEASE number(3, 0), "
                                    "LASTBUILD number(*, 0), DOUPDATE char(1), NEWVERSIONPASS varchar2(255))"));
    Execute(session, QStringLiteral("insert into TARV_PARAMS (TFIRE, LASTRELEASE, LASTBUILD, DOUPDATE, NEWVERSIONPASS) "
                                    "values (4, 1, 1, 0, NULL)"));
    // The commit makes the new table and its row visible to any later session, not only to this
    // one.
    session.Commit();
}

void SetStoredAddress(TOracleSession& session, const QVariant& address, bool keepRow)
{
    // Deleting every row first leaves exactly one row, or none, whatever earlier tests stored; the
    // new row repeats the seed values and takes only NEWVERSIONPASS from address.
    Execute(session, QStringLiteral("delete from TARV_PARAMS"));
    if (keepRow)
        Execute(session, QStringLiteral("insert into TARV_PARAMS (TFIRE, LASTRELEASE, LASTBUILD, DOUPDATE, "
                                        "NEWVERSIONPASS) values (4, 1, 1, 0, :ADDRESS)"),
                address);
    session.Commit();
}

void WriteLogon(const QString& database, const QString& user, const QString& password)
{
    // The ini file is opened at SettingsFilePath, the same path RemoveSettingsFile deletes.
    TIniFile ini(SettingsFilePath());
    WriteLogonSection(ini, QStringLiteral("Login"), database, user, password);
}

void RemoveSettingsFile()
{
    QFile::remove(SettingsFilePath());
}

void UpdaterTest::SetUpTestSuite()
{
    // The whole suite shares the database named novupd; this session only creates the table and
    // ends with the function.
    Database = new TestDatabase(QStringLiteral("novupd"));
    TOracleSession session;
    Database->LogOn(session);
    CreateParamsTable(session);
}

void UpdaterTest::TearDownTestSuite()
{
    // The settings file is rewritten by every SetUp, so it is removed once, when the suite ends.
    RemoveSettingsFile();
    delete Database;
    Database = nullptr;
}

void UpdaterTest::SetUp()
{
    // Only 127.0.0.1 is ever contacted, whatever proxy the environment names.
    qputenv("no_proxy", "*");
    WriteLogon(Database->ConnectString(), Database->UserName(), Database->Password());
    // The test stops if work cannot be made; work then becomes the current folder, so the
    // updater's relative writes land where WorkFiles looks.
    ASSERT_TRUE(QDir(Outer.Path()).mkdir(QStringLiteral("work")));
    QDir::setCurrent(Outer.FilePath(QStringLiteral("work")));
    // Each box is recorded before it is answered, so the snapshot holds the state the box came in;
    // FWait and Window are tested because a box can come before either exists, for instance while
    // the TFNewVersion constructor runs and Window is still empty.
    SetDialogHook([this](const DialogRecord& record) {
        Boxes.push_back({record, FWait != nullptr && FWait->isVisible(),
                         Window && Window->BBRenew->isEnabled(), WorkFiles()});
        // A box that offers Yes is answered Yes; any other box is answered OK.
        return record.Buttons & mbYes ? int(mrYes) : int(mrOk);
    });
}

void UpdaterTest::TearDown()
{
    // The window goes before the module, the reverse of Start, and both global pointers are
    // cleared so nothing later refers to destroyed objects.
    Window.reset();
    FNewVersion = nullptr;
    Module.reset();
    MainDM = nullptr;
    // Removing the hook stops later boxes from being written into this test's Boxes.
    SetDialogHook({});
}

void UpdaterTest::Start()
{
    // MainDM points at the module before the window is constructed, and FNewVersion is set only
    // after the constructor returns.
    Module = std::make_unique<TMainDM>();
    MainDM = Module.get();
    Window = std::make_unique<TFNewVersion>();
    FNewVersion = Window.get();
    // A window whose start failed stays hidden; the boxes it raised are still in Boxes.
    if (!Window->StartFailed())
        Window->show();
}

void UpdaterTest::Renew(const QString& address)
{
    Window->DENew->setText(address);
    Window->BBRenew->click();
}

// Work stops being the current folder while it is deleted and made again, and becomes current once
// more at the end.
void UpdaterTest::EmptyWork()
{
    const QString work = Outer.FilePath(QStringLiteral("work"));
    QDir::setCurrent(Outer.Path());
    ASSERT_TRUE(QDir(work).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(work));
    QDir::setCurrent(work);
}

QStringList UpdaterTest::Texts() const
{
    QStringList texts;
    for (const Box& box : Boxes)
        texts << box.Record.Text;
    return texts;
}

QString UpdaterTest::WorkPath(const QString& name) const
{
    return Outer.FilePath(QStringLiteral("work/") + name);
}

// Hidden and system files count as well, subfolders are walked, and sorting makes the list
// independent of the order the file system returns.
QStringList UpdaterTest::WorkFiles() const
{
    const QDir work(Outer.FilePath(QStringLiteral("work")));
    QStringList files;
    QDirIterator it(work.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << work.relativeFilePath(it.next());
    files.sort();
    return files;
}
