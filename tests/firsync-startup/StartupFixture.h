#pragma once

#include "Dialogs.h"
#include "TestDatabase.h"

#include <QString>
#include <QVector>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

class TFSVardo;
class TIniFile;

// Every box the program shows, answered with OK.
class RecordedBoxes {
public:
    RecordedBoxes();
    ~RecordedBoxes();
    QVector<DialogRecord> Shown;
};

// Runs action once the modal window that `current` points to is on the screen. Polls, so the test
// never blocks: when nothing shows up in time the test fails and whatever modal window is open is
// closed.
void WhenShown(std::function<QWidget*()> current, std::function<void()> action);

// The settings file of the test program, next to its executable.
QString SettingsPath();
TIniFile Settings();
void RemoveSettings();  // also when a test left a folder in its place

using UserType = std::pair<int, QString>;

// Two fresh databases and a start of the main window against them; the windows and globals the
// program start makes are undone afterwards.
class StartupTest : public ::testing::Test {
public:
    static const QString kTypesSection;
    static const QString kTypesKey;
    static const QString kMissing;  // what a missing key reads as in the tests

protected:
    StartupTest();
    ~StartupTest() override;

    // The access-control tables with the given user types.
    void CreateUserTypes(const QVector<UserType>& types);
    // Replaces the rows of the access-control CLITYPES.
    void SetUserTypes(const QVector<UserType>& types);
    // Writes the logon section for a database, as the connection dialog would.
    static void WriteLogon(const QString& section, const QString& database, const QString& user, const QString& password);
    static void WriteLogon(const QString& section, const TestDatabase& db, Route route = Route::Direct);
    // Both logon sections pointing at the two test databases.
    void WriteGoodLogons(Route route = Route::Direct);

    // Creates the main window (its start-up runs) and the data module, as the program start does.
    void Start();
    void Finish();  // closes what Start made: logs off, frees the globals
    // A start from a fresh settings file with good logons and the given user-type list
    // (nullptr: the key is missing).
    void StartWithTypeList(const char* stored);

    TestDatabase Vardo{QStringLiteral("vardo")};
    TestDatabase Urv{QStringLiteral("urv")};
    RecordedBoxes Boxes;
    std::unique_ptr<TFSVardo> Window;
};
