/*
 * Test support for starting the program's main window. A dialog hook records every box and answers
 * it, and a polling timer acts on a modal window once it is visible. StartupTest prepares the two
 * test databases and the settings file, then creates and tears down the window. Start and Finish
 * work as a pair: each Start calls Finish first, and the destructor calls Finish before it removes
 * the settings file. So every test begins and ends with no window and no settings file.
 */
#include "StartupFixture.h"

#include "Help.h"
#include "IniFile.h"
#include "MDm.h"
#include "OracleQuery.h"
#include "OracleSession.h"
#include "SVardo.h"
#include "LogonSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

RecordedBoxes::RecordedBoxes()
{
    // Records each box in the order shown and answers it with mrOk, so no box ever waits for a
    // user.
    SetDialogHook([this](const DialogRecord& record) {
        Shown.append(record);
        return int(mrOk);
    });
}

// Clears the hook so that later boxes are no longer appended to this object's Shown once it is
// gone.
RecordedBoxes::~RecordedBoxes() { SetDialogHook({}); }

void WhenShown(std::function<QWidget*()> current, std::function<void()> action)
{
    // Polls every 10 ms rather than blocking. The timer fires from whatever event loop is running,
    // including the one a modal window runs during Start. After 10000 ms without a visible window
    // the check fails, and any open modal window is closed so the start can return.
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [poll, clock, current, action] {
        QWidget* window = current();
        const bool shown = window && window->isVisible();
        if (!shown && clock->elapsed() < 10000)
            return;
        // The timer is stopped and freed before the action runs, so the action runs at most once,
        // even if the action itself spins the event loop.
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (shown) {
            action();
            return;
        }
        ADD_FAILURE() << "the expected modal window did not show up";
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    poll->start(10);
}

QString SettingsPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvel.INI"); }

TIniFile Settings() { return TIniFile(SettingsPath()); }

void RemoveSettings()
{
    // A folder left where the file belongs is removed with its contents. QFile::remove then
    // deletes a plain file.
    if (QFileInfo(SettingsPath()).isDir())
        QDir(SettingsPath()).removeRecursively();
    QFile::remove(SettingsPath());
}

const QString StartupTest::kTypesSection = QStringLiteral("Общие");
const QString StartupTest::kTypesKey = QStringLiteral("Типы пользователей");
const QString StartupTest::kMissing = QStringLiteral("<missing>");

// Each test starts with no settings file.
StartupTest::StartupTest() { RemoveSettings(); }

StartupTest::~StartupTest()
{
    // Finish runs before the file is removed and before the member databases are destroyed, so the
    // window's sessions are logged off first.
    Finish();
    RemoveSettings();
}

void StartupTest::CreateUserTypes(const QVector<UserType>& types)
{
    // The tables are created in a session of their own, which is logged off before SetUserTypes
    // opens another one.
    TOracleSession session;
    Vardo.LogOn(session);
    CreateAccessControlTables(session);
    session.LogOff();
    SetUserTypes(types);
}

void StartupTest::SetUserTypes(const QVector<UserType>& types)
{
    TOracleSession session;
    Vardo.LogOn(session);
    // The delete and every insert share one session and are committed together at the end. An
    // empty list leaves CLITYPES with no rows.
    TOracleQuery clear(nullptr, &session);
    clear.SQL << QStringLiteral("delete from CLITYPES");
    clear.Execute();
    TOracleQuery insert(nullptr, &session);
    insert.SQL << QStringLiteral("insert into CLITYPES (CLI_KIND, KIND_OPIS) values (:K, :O)");
    insert.DeclareVariable(QStringLiteral("K"), otInteger);
    insert.DeclareVariable(QStringLiteral("O"), otString);
    for (const auto& [kind, description] : types) {
        insert.SetVariable(QStringLiteral("K"), kind);
        insert.SetVariable(QStringLiteral("O"), description);
        insert.Execute();
    }
    session.Commit();
}

void StartupTest::WriteLogon(const QString& section, const QString& database, const QString& user, const QString& password)
{
    TIniFile ini = Settings();
    WriteLogonSection(ini, section, database, user, password);
}

void StartupTest::WriteLogon(const QString& section, const TestDatabase& db, Route route)
{
    WriteLogon(section, db.ConnectString(route), db.UserName(), db.Password());
}

void StartupTest::WriteGoodLogons(Route route)
{
    WriteLogon(QStringLiteral("LoginV"), Vardo, route);
    WriteLogon(QStringLiteral("Login"), Urv, route);
}

void StartupTest::Start()
{
    // Closes a window left by an earlier Start in the same test.
    Finish();
    Window = std::make_unique<TFSVardo>();
    FSVardo = Window.get();
    if (!Window->StartFailed())
        MainDM = new TMainDM(FSVardo, FSVardo);
}

void StartupTest::Finish()
{
    delete FHelp;
    FHelp = nullptr;
    Window.reset();  // logs both sessions off before the databases go
    FSVardo = nullptr;
    MainDM = nullptr;  // owned by the window
    IniFile.reset();
    TypeList.clear();
}

void StartupTest::StartWithTypeList(const char* stored)
{
    // Closes the previous window before the settings file is removed and rewritten. Each call
    // therefore starts from a fresh file holding both good logons and, unless stored is nullptr,
    // the type-list key.
    Finish();
    RemoveSettings();
    WriteGoodLogons();
    if (stored)
        Settings().WriteString(kTypesSection, kTypesKey, QString::fromUtf8(stored));
    Start();
}
