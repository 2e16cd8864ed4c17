// The road of use on the sample data, through the real windows: start-up and logon, the schema
// script on an empty time-accounting database, the user types, the diagnostics, a transfer, and a
// second transfer after the access-control data changed.
#include "Dialogs.h"
#include "ErrList.h"
#include "IniFile.h"
#include "MDm.h"
#include "ModalAnswer.h"
#include "OperatorPassword.h"
#include "OracleDataSet.h"
#include "OracleQuery.h"
#include "Param.h"
#include "SVardo.h"
#include "SampleData.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");
const QDate kFirstEventDate(2026, 12, 1);
const QDate kSecondEventDate(2026, 12, 10);

int Count(TOracleSession& session, const QString& sql) { return SqlValue(session, sql).toInt(); }

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        TOracleSession loader;
        VardoDb.LogOn(loader);
        CreateAccessControlTables(loader);
        LoadSampleData(loader, {400, 3000});
        loader.LogOff();

        QFile::remove(SettingsPath());
        TIniFile ini(SettingsPath());
        WriteLogon(ini, QStringLiteral("LoginV"), VardoDb);
        WriteLogon(ini, QStringLiteral("Login"), UrvDb);

        SetDialogHook([this](const DialogRecord& box) {
            Boxes << box.Text;
            return int(mrOk);
        });
        VardoDb.LogOn(Vardo);
        UrvDb.LogOn(Urv);
    }

    void TearDown() override
    {
        delete MainDM;
        MainDM = nullptr;
        delete FSVardo;
        FSVardo = nullptr;
        SetDialogHook({});
        QFile::remove(SettingsPath());
    }

    static QString SettingsPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Tarvel.INI"); }

    // Takes the boxes shown since the last call.
    QStringList TakeBoxes()
    {
        const QStringList shown = Boxes;
        Boxes.clear();
        return shown;
    }

    // The people the transfer should make: the named card holders of the chosen user types.
    int ExpectedPeople(const QString& kinds)
    {
        return Count(Vardo, QStringLiteral("select count(*) from CLITAB where CLI_KIND in (%1) and NUMBER_ is not null "
                                           "and F_NAME is not null and F_NAME not in ('%2', '%3')")
                                .arg(kinds, kFreeCard, kLostCard));
    }

    // A person of type 1 with a card, by position in personnel-number order.
    qint64 CardHolderOfTypeOne(int position)
    {
        TOracleDataSet ds(nullptr, &Vardo);
        ds.SQL << QStringLiteral("select N from CLITAB where CLI_KIND = 1 and N > 30 and NUMBER_ is not null")
               << QStringLiteral("and F_NAME not in ('%1', '%2') order by N").arg(kFreeCard, kLostCard);
        ds.Open();
        for (int i = 0; i < position; ++i)
            ds.Next();
        return ds.FieldByName(QStringLiteral("N")).AsLargeInt();
    }

    QString PersonValue(const QString& column, qint64 vardoN)
    {
        return SqlValue(Urv, QStringLiteral("select %1 from CLITAB where NUMBER_ = '%2'")
                              .arg(column, SqlValue(Vardo, QStringLiteral("select NUMBER_ from CLITAB where N = %1").arg(vardoN))));
    }

    void RunTransfer(const QDate& eventDate)
    {
        FSVardo->DE1->setDate(eventDate);
        FSVardo->BBSverka->click();
    }

    TestDatabase VardoDb{QStringLiteral("vardo")};
    TestDatabase UrvDb{QStringLiteral("urv")};
    TOracleSession Vardo;  // the test's own look at both databases: sees what is committed
    TOracleSession Urv;
    QStringList Boxes;
};

TEST_F(EndToEnd, TheRoadOfUseOnSampleData)
{
    // Start-up: both logons from the settings file, no dialog.
    FSVardo = new TFSVardo;
    ASSERT_FALSE(FSVardo->StartFailed());
    MainDM = new TMainDM(FSVardo, FSVardo);
    FSVardo->show();
    EXPECT_EQ(TakeBoxes(), QStringList());
    EXPECT_EQ(FSVardo->ComboTip->currentText(), QStringLiteral("Уволенный"));

    // "Выполнить скрипт" on the empty time-accounting database.
    {
        ModalAnswer<TOperatorPasswordDialog> password([](TOperatorPasswordDialog* dialog) {
            dialog->EPassword->setText(QStringLiteral("Начало1"));
            dialog->accept();
        });
        FSVardo->BSkript->click();
        EXPECT_TRUE(password.Shown);
    }
    EXPECT_EQ(TakeBoxes(), QStringList{QStringLiteral("Выполнение скрипта завершено.")});
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from TARV_PARAMS")), 1);

    // The user types: employees, the dismissed and contractors.
    {
        ModalAnswer<TFParam> chooser([](TFParam* window) {
            for (int i = 0; i < window->LBCliKind->count(); ++i) {
                const bool wanted = QStringList{"1", "4", "5"}.contains(window->LBCod[i]);
                window->LBCliKind->item(i)->setCheckState(wanted ? Qt::Checked : Qt::Unchecked);
            }
            window->BBSave->click();
        });
        FSVardo->BBTp->click();
        EXPECT_TRUE(chooser.Shown);
    }
    EXPECT_EQ(TypeList, QStringLiteral("1,4,5"));
    EXPECT_EQ(TIniFile(SettingsPath()).ReadString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), {}),
              QStringLiteral("1,4,5"));

    // "Диагностика БД": the sample's faults are reported.
    QStringList report;
    {
        ModalAnswer<TFErrList> window([&report](TFErrList* list) {
            report = list->REList->toPlainText().split(QLatin1Char('\n'));
            list->BBClose->click();
        });
        FSVardo->BDiagnoz->click();
        EXPECT_TRUE(window.Shown);
    }
    const QString twice = SqlValue(Vardo, QStringLiteral("select NUMBER_ from CLITAB where N = 13"));
    const QString duplicateCode = SqlValue(Vardo, QStringLiteral("select CODE from CLITAB where N = 19"));
    EXPECT_TRUE(report.contains(QStringLiteral("Табельный номер: ") + twice));
    EXPECT_TRUE(report.contains(QStringLiteral("Табельный номер: ")
                                + SqlValue(Vardo, QStringLiteral("select NUMBER_ from CLITAB where N = 12"))));
    EXPECT_TRUE(report.contains(QStringLiteral("Обнаружены не целочисленные табельные номера:")));
    EXPECT_TRUE(report.contains(QStringLiteral("12А")));
    EXPECT_TRUE(report.contains(QStringLiteral("7-15")));
    EXPECT_EQ(report.filter(QStringLiteral("Пустой табельный номер: код карты ")).size(), 1);
    EXPECT_EQ(report.filter(QStringLiteral("Код карты: ") + duplicateCode + QStringLiteral(" (dec)")).size(), 1);
    EXPECT_EQ(TakeBoxes(), QStringList());

    // "Перенести данные из ВАРДО".
    RunTransfer(kFirstEventDate);
    EXPECT_EQ(TakeBoxes(), QStringList{QStringLiteral("Миграция данных завершена.")});
    const int people = ExpectedPeople(QStringLiteral("1,4,5"));
    ASSERT_GT(people, 250);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLITAB")), people);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLI_HISTORY where COD_EV = 1")), people);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLITYPES")), 5);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from HIST_PCARD")), people);
    // Two records share one card: the person whose number comes second loses it at once. The card
    // period to close is looked for under the record that holds the card first, so the person's own
    // period stays open.
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from HIST_PCARD where DATE_END is null")), people);
    EXPECT_EQ(PersonValue(QStringLiteral("CODE"), 20), QStringLiteral("NULL"));
    const int maxEvent = Count(Vardo, QStringLiteral("select max(N) from LOGTAB"));
    const int copied = Count(Vardo, QStringLiteral("select count(*) from LOGTAB where EV_N in (7, 8) and N < %1").arg(maxEvent));
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from LOGTIME")), 0) << "the copy stays uncommitted";

    // The access-control data changes: a card replaced, a person moved, a person dismissed, a person
    // gone, and new events.
    const qint64 replaced = CardHolderOfTypeOne(0);
    const qint64 moved = CardHolderOfTypeOne(1);
    const qint64 dismissed = CardHolderOfTypeOne(2);
    const qint64 gone = CardHolderOfTypeOne(3);
    const QString goneNumber = SqlValue(Vardo, QStringLiteral("select NUMBER_ from CLITAB where N = %1").arg(gone));
    ExecSql(Vardo, QStringLiteral("update CLITAB set CODE = 77000001, NUM_KD = '496F4C1' where N = %1").arg(replaced));
    ExecSql(Vardo, QStringLiteral("update CLITAB set DEPAR = 'Новый участок' where N = %1").arg(moved));
    ExecSql(Vardo, QStringLiteral("update CLITAB set CLI_KIND = 4 where N = %1").arg(dismissed));
    ExecSql(Vardo, QStringLiteral("delete from CLITAB where N = %1").arg(gone));
    for (int i = 1; i <= 5; ++i)
        ExecSql(Vardo, QStringLiteral("insert into LOGTAB (N, DT, EV_N, POBJ_N, CLI_N) values (%1, timestamp '2026-12-01 08:00:00', 7, 1, 1)")
                        .arg(maxEvent + i));

    RunTransfer(kSecondEventDate);
    EXPECT_EQ(TakeBoxes(), QStringList{QStringLiteral("Миграция данных завершена.")});

    // The events of the first run were committed by the second, which copied the rest but its highest.
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from LOGTIME")), copied);
    FSVardo->osURV->Commit();
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from LOGTIME")),
              Count(Vardo, QStringLiteral("select count(*) from LOGTAB where EV_N in (7, 8) and N < %1").arg(maxEvent + 5)));

    // The replaced card: the person carries the new code and a card period opened on the event date.
    EXPECT_EQ(PersonValue(QStringLiteral("CODE"), replaced), QStringLiteral("77000001"));
    EXPECT_EQ(PersonValue(QStringLiteral("NUM_KD"), replaced), QStringLiteral("496F4C1"));
    const QString replacedPerson = PersonValue(QStringLiteral("N"), replaced);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from HIST_PCARD where USER_ID = %1 and DATE_END is null "
                                        "and DATE_START = timestamp '2026-12-10 00:00:00'").arg(replacedPerson)), 1);

    // The moved person: a transfer event with the new department, which the transfer created.
    const QString newDepartment = SqlValue(Urv, QStringLiteral("select CODE from DEPARTM where NAIM_K = 'Новый участок'"));
    ASSERT_NE(newDepartment, QStringLiteral("<no row>"));
    EXPECT_EQ(PersonValue(QStringLiteral("COD_DEP"), moved), newDepartment);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLI_HISTORY where CLI_N = %1 and COD_EV = 2 and COD_DEP = %2")
                             .arg(PersonValue(QStringLiteral("N"), moved), newDepartment)), 1);

    // The dismissed person: dismissed type, no card, a dismissal event, the card record freed and
    // the command for the access-control system written.
    const QString dismissedPerson = SqlValue(Urv, QStringLiteral("select N from CLITAB where CLI_KIND = 4 and NUMBER_ = '%1'")
                                                   .arg(1000 + dismissed));
    ASSERT_NE(dismissedPerson, QStringLiteral("<no row>"));
    EXPECT_EQ(SqlValue(Urv, QStringLiteral("select CODE from CLITAB where N = %1").arg(dismissedPerson)), QStringLiteral("NULL"));
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLI_HISTORY where CLI_N = %1 and COD_EV = 3").arg(dismissedPerson)), 1);
    EXPECT_EQ(SqlValue(Vardo, QStringLiteral("select F_NAME from CLITAB where N = %1").arg(dismissed)), kFreeCard);
    EXPECT_EQ(Count(Vardo, QStringLiteral("select count(*) from DBCMDS where TABN = 3 and RECN = %1 and ACT = 2").arg(dismissed)), 1);
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from HIST_PCARD where USER_ID = %1 and REASON = 'Увольнение'")
                             .arg(dismissedPerson)), 1);

    // The person who left the access-control data: dismissed by the second pass.
    const QString gonePerson = SqlValue(Urv, QStringLiteral("select N from CLITAB where NUMBER_ = '%1'").arg(goneNumber));
    EXPECT_EQ(SqlValue(Urv, QStringLiteral("select CLI_KIND from CLITAB where N = %1").arg(gonePerson)), QStringLiteral("4"));
    EXPECT_EQ(SqlValue(Urv, QStringLiteral("select CODE from CLITAB where N = %1").arg(gonePerson)), QStringLiteral("NULL"));
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLI_HISTORY where CLI_N = %1 and COD_EV = 3").arg(gonePerson)), 1);

    // Nobody new: the same people as after the first transfer.
    EXPECT_EQ(Count(Urv, QStringLiteral("select count(*) from CLITAB")), people);
}

} // namespace
