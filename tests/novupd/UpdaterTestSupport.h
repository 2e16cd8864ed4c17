#pragma once

#include "Dialogs.h"
#include "Fixtures.h"
#include "LocalHttpServer.h"
#include "MDm.h"
#include "NewVersion.h"
#include "QStringPrinter.h"
#include "TestDatabase.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <vector>

class TOracleSession;

// TARV_PARAMS as the schema script makes it, with its seed row (NEWVERSIONPASS NULL).
void CreateParamsTable(TOracleSession& session);
// Leaves TARV_PARAMS with one row whose NEWVERSIONPASS is the value (a null QVariant is NULL), or
// with no row when `keepRow` is false.
void SetStoredAddress(TOracleSession& session, const QVariant& address, bool keepRow = true);
// Writes the section Login of Tarvel.INI next to the test program.
void WriteLogon(const QString& database, const QString& user, const QString& password);
void RemoveSettingsFile();

// The updater started as the program starts it, in a current folder "work" of its own inside a
// temporary folder (so that a write beside it can be seen), with every box recorded and answered.
class UpdaterTest : public ::testing::Test {
protected:
    struct Box {
        DialogRecord Record;
        bool WaitWindowUp;     // the wait window was there when the box came
        bool RenewEnabled;     // and "Выполнить" was enabled
        QStringList Files;     // what the current folder held
    };

    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Creates the data module, then the update window, as main() does.
    void Start();
    // Puts the address into the field and presses "Выполнить".
    void Renew(const QString& address);

    // Leaves the current folder empty.
    void EmptyWork();

    QStringList Texts() const;
    QString WorkPath(const QString& name) const;
    QStringList WorkFiles() const;  // files below the current folder, sorted, as relative paths

    static TestDatabase* Database;
    CurrentFolder Outer;
    LocalHttpServer Server;
    std::unique_ptr<TMainDM> Module;
    std::unique_ptr<TFNewVersion> Window;
    std::vector<Box> Boxes;
};
