/*
 * Checks the user-type chooser opened from the main window: which types it shows checked for a
 * stored list, what Save writes back and what Close leaves alone. Each test creates seven user
 * types and good logons, then starts the window with a chosen list. UseChooser records the codes
 * and checks the chooser shows, sets new checks and presses Save or Close. The stored key,
 * TypeList and the chooser's closing are compared afterwards.
 */
#include "StartupFixture.h"

#include "IniFile.h"
#include "Param.h"
#include "SVardo.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <set>

class ChooserTest : public StartupTest {
protected:
    void SetUp() override
    {
        CreateUserTypes({{-3, QStringLiteral("Гости")}, {0, QStringLiteral("Служебные")}, {1, QStringLiteral("Сотрудники")},
                         {2, QStringLiteral("Охрана")}, {4, QStringLiteral("Уволенные")}, {5, QStringLiteral("Практиканты")},
                         {23, QStringLiteral("Подрядчики")}});
        WriteGoodLogons();
    }

    // Opens the chooser, notes which codes it shows checked, sets the checks to `check`
    // and leaves with the given button.
    void UseChooser(const std::set<QString>& check, bool save)
    {
        // The answer is registered before BBTp is pressed, so it is ready when the chooser
        // appears. Checked is filled before any check changes, so it holds what the opening
        // showed.
        WhenShown([] { return FParam; }, [this, check, save] {
            TFParam& chooser = *FParam;
            Codes = chooser.LBCod;
            Checked.clear();
            for (int i = 0; i < chooser.LBCliKind->count(); ++i) {
                QListWidgetItem* row = chooser.LBCliKind->item(i);
                if (row->checkState() == Qt::Checked)
                    Checked.insert(chooser.LBCod[i]);
                // Codes are matched as text, so "5" and " 5" differ.
                row->setCheckState(check.count(chooser.LBCod[i]) ? Qt::Checked : Qt::Unchecked);
            }
            (save ? chooser.BBSave : chooser.BBClose)->click();
        });
        Window->BBTp->click();
    }

    static QString StoredList() { return Settings().ReadString(kTypesSection, kTypesKey, kMissing); }

    QStringList Codes;
    std::set<QString> Checked;
};

TEST_F(ChooserTest, ChecksSavesAndLeaves)
{
    struct Case {
        const char* Stored;  // nullptr when missing
        std::set<QString> ExpectChecked;
        std::set<QString> Check;
        bool Save;
        QString Written;  // the key afterwards; kMissing when absent
        QString List;     // TypeList afterwards
    };
    // In "2, 5" the " 5" with its space matches no code, so only 2 starts checked. In "-3,99" the
    // unknown 99 is ignored, and Save writes the checked codes in the chooser's order as "-3,0,5".
    // A missing key starts with 1 and 4 checked, and Close leaves the key missing. Saving with
    // nothing checked writes an empty value.
    const Case cases[] = {
        {"1,23,2", {"1", "2", "23"}, {"1", "2", "23"}, false, "1,23,2", "1,23,2"},
        {"2, 5", {"2"}, {"2", "5"}, true, "2,5", "2,5"},
        {"1,4", {"1", "4"}, {}, true, "", ""},
        {nullptr, {"1", "4"}, {"0", "2"}, false, kMissing, "1,4"},
        {"-3,99", {"-3"}, {"-3", "0", "5"}, true, "-3,0,5", "-3,0,5"},
        {"1,4", {"1", "4"}, {"1", "4"}, true, "1,4", "1,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "<missing>");
        StartWithTypeList(c.Stored);
        ASSERT_FALSE(Window->StartFailed());

        UseChooser(c.Check, c.Save);

        // Codes appear in numeric order, so "23" comes after "5".
        EXPECT_EQ(Codes, (QStringList{"-3", "0", "1", "2", "4", "5", "23"}));
        EXPECT_EQ(Checked, c.ExpectChecked);
        EXPECT_EQ(StoredList(), c.Written);
        EXPECT_EQ(TypeList, c.List);
        EXPECT_EQ(FParam, nullptr);
        EXPECT_TRUE(Boxes.Shown.isEmpty());
    }
}

TEST_F(ChooserTest, EveryOpeningChecksAfreshFromTheList)
{
    Start();
    // After an empty list is saved, a Close with 5 checked keeps nothing, so each later opening
    // again starts with nothing checked.
    UseChooser({}, true);
    UseChooser({"5"}, false);
    EXPECT_TRUE(Checked.empty());
    UseChooser({"5"}, false);
    EXPECT_TRUE(Checked.empty());
}

TEST_F(ChooserTest, FailedWriteKeepsTheList)
{
    StartWithTypeList("1,23");
    ASSERT_FALSE(Window->StartFailed());
    // A directory created at the settings path makes the write fail.
    RemoveSettings();
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));

    UseChooser({"2"}, true);

    EXPECT_EQ(TypeList, QStringLiteral("1,23"));
    EXPECT_EQ(FParam, nullptr);  // the chooser closed all the same
    ASSERT_EQ(Boxes.Shown.size(), 1);
    EXPECT_EQ(Boxes.Shown[0].Source, TDialogSource::StandardErrorBox);
    // The error box names the path it could not write.
    EXPECT_EQ(Boxes.Shown[0].Text, QStringLiteral("Unable to write to ") + SettingsPath());
}
