/*
 * Drives the main window's script run against a test database and checks what it builds and what
 * it reports. SetUp creates the access-control tables and writes the logon settings the window
 * reads at start-up. It routes every message box through a hook that records it and answers OK,
 * and installs ErrListWatcher so the error-list window is captured and closed. Only then is the
 * window built, and its start-up records are dropped. Run answers the password dialog and presses
 * the script button, and Column, Count, Catalogue and Triggers read the result back through the
 * window's session. SchemaRulesTest starts from a finished run to check keys, triggers and
 * cascades.
 */
#include "Dialogs.h"
#include "ErrList.h"
#include "IniFile.h"
#include "ModalAnswer.h"
#include "OperatorPassword.h"
#include "OracleError.h"
#include "SVardo.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Exact texts of the closing message boxes and of the report's heading line; the recorded events
// and report are compared against them.
const QString kDone = QStringLiteral("Выполнение скрипта завершено.");
const QString kDoneWithErrors = QStringLiteral("Выполнение скрипта завершено с ошибками!");
const QString kHeader = QStringLiteral("Команды не выполнившиеся в базе УРВ");

// What the operator-password dialog showed and what was typed into it.
struct PasswordDialogSeen {
    // Each default is the opposite of what a correct dialog shows, so a dialog that never appeared
    // fails the checks on these fields.
    bool Masked = false;
    bool OkEnabledWhenEmpty = true;
    QString Entered;
};

// Watches for the error-list window: records its report as the run handed it over and closes it,
// as the user would.
class ErrListWatcher : public QObject {
public:
    // Only the Show of a TFErrList is acted on, and the report is split on newlines, so a blank
    // report line becomes an empty entry. The close is queued with a zero-delay timer instead of
    // clicked here, so the window finishes showing and the click is handled by the event loop it
    // runs. Returning false lets every event reach its receiver.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* window = qobject_cast<TFErrList*>(object);
        if (window && event->type() == QEvent::Show) {
            Events << QStringLiteral("error list");
            Report = window->REList->toPlainText().split(QLatin1Char('\n'));
            ShownModal = window->isModal();
            QTimer::singleShot(0, window, [window] { window->BBClose->click(); });
        }
        return false;
    }
    QStringList Events;  // boxes and the window, in the order the user sees them
    // Replaced on each showing; Run clears it, so a run without an error list leaves it empty.
    QStringList Report;
    bool ShownModal = false;
};

struct ScriptStatement {
    QStringList Lines;  // as the failure list shows them: without the "@"
};

// The stored script cut into its statements, for building the failure list a run should show.
std::vector<ScriptStatement> StatementsOf(const QStringList& script)
{
    std::vector<ScriptStatement> statements;
    ScriptStatement current;
    for (const QString& line : script) {
        // Only the first "@" counts: the text after it is dropped and the line ends the statement.
        // For example, "a" then "b@" give one statement {"a", "b"}. Lines after the last "@" form
        // no statement, and empty lines are kept; the stored script has none, as
        // StoredScriptHasItsLayout checks.
        const int at = line.indexOf(QLatin1Char('@'));
        current.Lines << (at < 0 ? line : line.left(at));
        if (at >= 0) {
            statements.push_back(current);
            current = {};
        }
    }
    return statements;
}

class ScriptRunnerTest : public ::testing::Test {
protected:
    // The hook and the filter go in before the window is built, so boxes or an error list during
    // its start-up are caught. Those records are cleared at the end, so each test sees only its
    // own. If start-up left the window's session unconnected, it is logged on directly to the
    // second test database.
    void SetUp() override
    {
        PrepareAccessControlDatabase();
        WriteSettings();
        SetDialogHook([this](const DialogRecord& record) {
            FWatcher.Events << record.Text;
            FBoxes.push_back(record);
            return int(mrOk);
        });
        qApp->installEventFilter(&FWatcher);
        FWindow = std::make_unique<TFSVardo>();
        if (!FWindow->osURV->Connected())
            FUrv.LogOn(*FWindow->osURV);
        FBoxes.clear();
        FWatcher.Events.clear();
    }

    // The window is destroyed first, while the filter and hook are still installed, so anything it
    // shows while going away is still recorded and answered. The hook is then set to an empty
    // function.
    void TearDown() override
    {
        FWindow.reset();
        qApp->removeEventFilter(&FWatcher);
        SetDialogHook({});
    }

    // Uses a session of its own on the first test database and commits, so the created tables are
    // visible to the window's sessions.
    void PrepareAccessControlDatabase()
    {
        TOracleSession session;
        FVardo.LogOn(session);
        CreateAccessControlTables(session);
        session.Commit();
    }

    // The main window's start-up logs on from the settings file next to the executable.
    void WriteSettings()
    {
        TIniFile ini(SettingsFilePath());
        // Pairs each settings section with the database whose logon it holds.
        const struct {
            const char* Section;
            const TestDatabase& Database;
        } logons[] = {{"LoginV", FVardo}, {"Login", FUrv}};
        for (const auto& logon : logons) {
            WriteLogon(ini, QString::fromLatin1(logon.Section), logon.Database);
        }
    }

    // Presses "Выполнить скрипт" and answers the password dialog: types `password` and presses OK,
    // or cancels when the password is null.
    PasswordDialogSeen Run(const QString& password = QStringLiteral("Секрет-1"))
    {
        // Clears the previous run's records, so a test that runs twice sees only the second run's
        // boxes, events and report.
        FBoxes.clear();
        FWatcher.Events.clear();
        FWatcher.Report.clear();
        PasswordDialogSeen seen;
        // Runs when the password dialog appears. Masking and the OK state are read before typing,
        // so OkEnabledWhenEmpty describes an empty field. Entered is read back after setText, so a
        // length limit on the field shows in it. A null QString cancels; an empty but non-null one
        // would be typed and confirmed.
        ModalAnswer<TOperatorPasswordDialog> answer([&seen, password](TOperatorPasswordDialog* dialog) {
            seen.Masked = dialog->EPassword->echoMode() == QLineEdit::Password;
            QPushButton* ok = dialog->Buttons->button(QDialogButtonBox::Ok);
            seen.OkEnabledWhenEmpty = ok->isEnabled();
            if (password.isNull()) {
                dialog->Buttons->button(QDialogButtonBox::Cancel)->click();
                return;
            }
            dialog->EPassword->setText(password);
            seen.Entered = dialog->EPassword->text();
            ok->click();
        });
        // The handler is called directly, and the checks after it expect the run's boxes and error
        // list to be recorded once it returns.
        FWindow->BSkriptClick();
        EXPECT_TRUE(answer.Shown) << "the run asks for the password first";
        return seen;
    }

    // Runs in the window's own session, so it sees the window's uncommitted work. An EOracleError
    // from Execute propagates to the caller, which Refused relies on.
    void Exec(const QString& sql)
    {
        TOracleQuery query(nullptr, FWindow->osURV);
        query.SQL << sql;
        query.Execute();
    }

    // Each query must name its one result column V. A NULL becomes the text "<NULL>", so it can be
    // told apart from an empty string. Rows keep the query's order.
    QStringList Column(TOracleSession* session, const QString& sql)
    {
        TOracleDataSet data(nullptr, session);
        data.SQL << sql;
        data.Open();
        QStringList values;
        for (data.First(); !data.Eof(); data.Next()) {
            const TField value = data.FieldByName(QStringLiteral("V"));
            values << (value.IsNull() ? QStringLiteral("<NULL>") : value.AsString());
        }
        return values;
    }
    QStringList Column(const QString& sql) { return Column(FWindow->osURV, sql); }

    int Count(TOracleSession* session, const QString& table)
    {
        return Column(session, QStringLiteral("select count(*) as V from %1").arg(table)).value(0).toInt();
    }
    int Count(const QString& table) { return Count(FWindow->osURV, table); }

    // Names of this schema's objects of one kind in the catalogue, upper case and sorted.
    QStringList Catalogue(const QString& relkind, const QString& extraCondition = QString())
    {
        // relkind is a PostgreSQL pg_class kind: "r" for a table, "S" for a sequence, "i" for an
        // index. extraCondition is pasted in as raw SQL and must begin with "and". Unquoted names
        // are stored folded to lower case, hence upper() to match the script's spelling.
        return Column(QStringLiteral("select upper(c.relname) as V from pg_class c "
                                     "join pg_namespace s on s.oid = c.relnamespace "
                                     "where s.nspname = current_schema() and c.relkind = '%1' %2 order by 1")
                          .arg(relkind, extraCondition));
    }
    QStringList Triggers()
    {
        // Internal triggers, such as those PostgreSQL creates to enforce foreign keys, are left
        // out, so only the script's own triggers are listed.
        return Column(QStringLiteral("select upper(t.tgname) as V from pg_trigger t "
                                     "join pg_class c on c.oid = t.tgrelid "
                                     "join pg_namespace s on s.oid = c.relnamespace "
                                     "where s.nspname = current_schema() and not t.tgisinternal order by 1"));
    }

    // The first database receives the access-control tables; osURV is logged on to the second one,
    // and the script runs there.
    TestDatabase FVardo{QStringLiteral("vardo")};
    TestDatabase FUrv{QStringLiteral("urv")};
    ErrListWatcher FWatcher;
    // Every box passed to the dialog hook, in the order shown.
    std::vector<DialogRecord> FBoxes;
    std::unique_ptr<TFSVardo> FWindow;
};

// Sorts a copy, so the expected names can be written in script order.
QStringList Sorted(QStringList list)
{
    list.sort();
    return list;
}

TEST_F(ScriptRunnerTest, StoredScriptHasItsLayout)
{
    const QStringList& script = FWindow->RVardo;
    // 304 lines, 83 of them ending in "@" at the very end, and no empty line.
    // RunWithoutLogonListsEveryStatement derives the error-list size from these counts.
    ASSERT_EQ(script.size(), 304);
    int terminated = 0;
    for (const QString& line : script) {
        EXPECT_FALSE(line.isEmpty());
        const int at = line.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            ++terminated;
            EXPECT_EQ(at, line.size() - 1) << line.toStdString();
        }
    }
    EXPECT_EQ(terminated, 83);
    EXPECT_EQ(script.first(), QStringLiteral("create sequence ID_GEN start with 1@"));
    // The trigger body spans six lines and only the last has "@", so the semicolons inside the
    // body do not split the statement.
    const int trigger = script.indexOf(QStringLiteral("create or replace trigger TR_SMENA_CODE"));
    ASSERT_GE(trigger, 0);
    EXPECT_EQ(script.mid(trigger, 6),
              QStringList({QStringLiteral("create or replace trigger TR_SMENA_CODE"), QStringLiteral("BEFORE INSERT on SMENA"),
                           QStringLiteral("FOR EACH ROW"), QStringLiteral("BEGIN"),
                           QStringLiteral(" select SMEN_GEN.NEXTVAL into :new.CODE from DUAL;"),
                           QStringLiteral("END;@")}));
}

TEST_F(ScriptRunnerTest, EmptySchemaGetsEveryObjectAndSeedRow)
{
    // The dialog masks input and starts with OK disabled. A run without failures shows a single
    // information box with only an OK button.
    const PasswordDialogSeen dialog = Run();
    EXPECT_TRUE(dialog.Masked);
    EXPECT_FALSE(dialog.OkEnabledWhenEmpty);
    EXPECT_EQ(FWatcher.Events, QStringList(kDone)) << "only the closing message, no error list";
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Kind, mtInformation);
    EXPECT_EQ(FBoxes[0].Buttons, int(mbOK));

    EXPECT_EQ(Catalogue(QStringLiteral("r")),
              Sorted({"LOGTIME", "CLITYPES", "DEPARTM", "JOBS", "BRIGTAB", "CLITAB", "CLI_HISTORY", "SHABL",
                      "SMENA", "SH_FIELD", "KONTUR", "D_IN_KONT", "GRAPHS", "TIMETABLE", "BUFER", "HLDTAB",
                      "FORMT13", "TIPE_ABS", "ABSENCE", "CLIGROUP", "CLI_IN_GR", "HIST_PCARD", "TIMEKEEPERS",
                      "TARV_PARAMS", "ADDWORKTIME", "OUTTERRITORY", "SUMMERTIME", "NEWWEEKEND", "NEWWORKDAY"}));
    EXPECT_EQ(Catalogue(QStringLiteral("S")),
              Sorted({"ID_GEN", "DJ_GEN", "BRIG_GEN", "HISTORY_GEN", "SH_GEN", "SMEN_GEN", "SHF_GEN", "KONT_GEN",
                      "GR_GEN", "TT_GEN", "HLDTAB_GEN", "T_AB_GEN", "AB_GEN", "CLIGR_GEN", "GEN_HIST_PCARD",
                      "GEN_CLITAB_ID", "TKEEPERS_GEN", "OUTTERR_GEN"}));
    // Indexes behind primary keys and unique constraints are excluded through
    // pg_constraint.conindid, which leaves only the indexes made by create index.
    EXPECT_EQ(Catalogue(QStringLiteral("i"),
                        QStringLiteral("and not exists (select 1 from pg_constraint k where k.conindid = c.oid)")),
              Sorted({"LOG_DT", "CLI_FNAME", "CLI_NMB", "CLITAB_CODE", "CLI_DEP", "CLI_HIST", "GR_CLI", "TT_GR",
                      "CLI_ABS", "CLIINGR", "CHIST_ID"}));
    EXPECT_EQ(Triggers(), Sorted({"TR_SMENA_CODE", "TR_SHF_CODE", "TR_TT_CODE", "TR_HLDTAB_N", "TR_ABSENCE_CODE",
                                  "TR_CLIGR_CODE"}));

    const struct {
        const char* Table;
        int Rows;
    } seeded[] = {{"TIMEKEEPERS", 1}, {"TARV_PARAMS", 1}, {"ADDWORKTIME", 1},
                  {"FORMT13", 5},     {"TIPE_ABS", 5},    {"HLDTAB", 6}};
    // The expected total is 1 + 1 + 1 + 5 + 5 + 6 = 19.
    int seedRows = 0;
    for (const auto& s : seeded) {
        EXPECT_EQ(Count(QString::fromLatin1(s.Table)), s.Rows) << s.Table;
        seedRows += Count(QString::fromLatin1(s.Table));
    }
    EXPECT_EQ(seedRows, 19);
}

TEST_F(ScriptRunnerTest, SeedRowsHoldTheirValues)
{
    // The password given here becomes the seeded TIMEKEEPERS.PASSW checked below.
    Run(QStringLiteral("Начало-2024"));
    EXPECT_EQ(Column(QStringLiteral("select N || ' ' || M || ' ' || D || ' ' || OPIS as V from HLDTAB order by N")),
              QStringList({"10 1 1 Новый Год", "11 1 7 Рождество", "12 3 8 Международный женский день",
                           "13 5 1 День солидарности трудящихся", "14 5 2 День солидарности трудящихся",
                           "15 5 9 День Победы"}));
    // The N of 1 given here is replaced with 16, the value after the seeded 10 to 15.
    Exec(QStringLiteral("insert into HLDTAB (N, M, D, OPIS) values (1, 12, 31, 'Канун')"));
    EXPECT_EQ(Column(QStringLiteral("select N as V from HLDTAB where M = 12")), QStringList("16"));

    EXPECT_EQ(Column(QStringLiteral("select TFIRE || '|' || LASTRELEASE || '|' || LASTBUILD || '|' || DOUPDATE as V "
                                    "from TARV_PARAMS")),
              QStringList("4|1|1|0"));
    // Columns the seed rows leave out come back NULL.
    EXPECT_EQ(Column(QStringLiteral("select NEWVERSIONPASS as V from TARV_PARAMS")), QStringList("<NULL>"));
    EXPECT_EQ(Column(QStringLiteral("select FNIGHT || '|' || FEVEN as V from ADDWORKTIME")), QStringList("1|1"));
    EXPECT_EQ(Column(QStringLiteral("select ENAME as V from ADDWORKTIME")), QStringList("<NULL>"));
    EXPECT_EQ(Column(QStringLiteral("select CODE || '|' || NICKNAME || '|' || PRIV || '|' || DEP || '|' || PASSW as V "
                                    "from TIMEKEEPERS")),
              QStringList("1|Старший табельщик|ALL|ALL|Начало-2024"));
    EXPECT_EQ(Column(QStringLiteral("select F_NAME as V from TIMEKEEPERS")), QStringList("<NULL>"));
    EXPECT_EQ(Column(QStringLiteral("select CODE || '|' || NAME || '|' || NUM as V from FORMT13 order by CODE")),
              QStringList({"10|командировка|1", "11|очередной отпуск|2", "12|учебный отпуск|3",
                           "13|гос.обязанности|4", "14|больничный|5"}));
    // coalesce turns a NULL WTIME into "-", because || with a NULL makes the whole row NULL.
    EXPECT_EQ(Column(QStringLiteral("select CODE || '|' || NAIM_K || '|' || NAIM_D || '|' || coalesce(WTIME, '-') || '|' "
                                    "|| WDAY || '|' || COLT13 as V from TIPE_ABS order by CODE")),
              QStringList({"1|ОО|очередной отпуск|-|1|11", "2|УО|учебный отпуск|-|0|12", "3|К|командировка|1|0|10",
                           "4|ГО|гос. обязанности|-|0|13", "5|Б|больничный|-|0|14"}));

    // The two defaults store the character "0".
    Exec(QStringLiteral("insert into DEPARTM (CODE, NAIM_K) values (1, 'Отдел')"));
    Exec(QStringLiteral("insert into TIPE_ABS (CODE, NAIM_K) values (6, 'Х')"));
    EXPECT_EQ(Column(QStringLiteral("select REP as V from DEPARTM")), QStringList("0"));
    EXPECT_EQ(Column(QStringLiteral("select WDAY as V from TIPE_ABS where CODE = 6")), QStringList("0"));
}

TEST_F(ScriptRunnerTest, PasswordIsBoundNeverWritten)
{
    // Longer than the field allows, so Entered shows the dialog's limit and PASSW its first 20
    // characters.
    const QString password = QStringLiteral("Пароль-длиннее-двадцати-знаков");
    const PasswordDialogSeen dialog = Run(password);
    EXPECT_EQ(dialog.Entered, password.left(TOperatorPasswordDialog::MaxPasswordLength));
    EXPECT_EQ(Column(QStringLiteral("select PASSW as V from TIMEKEEPERS")), QStringList(password.left(20)));
    // Neither the script text nor any file next to the executable, the settings file among them,
    // holds the stored password.
    EXPECT_FALSE(FWindow->RVardo.join(QLatin1Char('\n')).contains(password.left(20)));
    for (const QFileInfo& file : QDir(QCoreApplication::applicationDirPath()).entryInfoList(QDir::Files)) {
        QFile f(file.absoluteFilePath());
        // Every file in the executable's directory must open for reading, or the check stops.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.contains(password.left(20).toUtf8())) << file.fileName().toStdString();
    }
}

TEST_F(ScriptRunnerTest, CancelledPasswordRunsNothing)
{
    // A null QString makes Run press Cancel. Then no box appears and no table or sequence is
    // created.
    Run(QString());
    EXPECT_TRUE(FWatcher.Events.isEmpty());
    EXPECT_TRUE(Catalogue(QStringLiteral("r")).isEmpty());
    EXPECT_TRUE(Catalogue(QStringLiteral("S")).isEmpty());
}

TEST_F(ScriptRunnerTest, SecondRunListsTheObjectsThatExist)
{
    // The second run goes over the schema and seed rows the first run left.
    Run();
    Run();
    // The completion box comes before the error list, and the list is shown modal.
    EXPECT_EQ(FWatcher.Events, QStringList({kDoneWithErrors, QStringLiteral("error list")}));
    EXPECT_TRUE(FWatcher.ShownModal);
    EXPECT_EQ(FBoxes.at(0).Kind, mtInformation);

    // Creates of tables, sequences and indexes fail on their taken names, the keyed seed rows on
    // their keys; the triggers are replaced and the guarded seed rows insert nothing.
    QStringList expected = {QString(), kHeader};
    // Each failing statement adds an empty line, its lines without the "@", and ";". For example,
    // the first adds "", "create sequence ID_GEN start with 1", ";".
    int failed = 0;
    for (const ScriptStatement& statement : StatementsOf(FWindow->RVardo)) {
        const QString& first = statement.Lines.first();
        // "create or replace" statements succeed, so only plain creates count. The TARV_PARAMS,
        // ADDWORKTIME and HLDTAB inserts do not fail.
        const bool fails = (first.startsWith(QStringLiteral("create ")) && !first.startsWith(QStringLiteral("create or replace")))
                           || first.startsWith(QStringLiteral("insert into TIMEKEEPERS"))
                           || first.startsWith(QStringLiteral("insert into FORMT13"))
                           || first.startsWith(QStringLiteral("insert into TIPE_ABS"));
        if (!fails)
            continue;
        ++failed;
        expected << QString() << statement.Lines << QStringLiteral(";");
    }
    // 69 of the 83 statements.
    EXPECT_EQ(failed, 69);
    EXPECT_EQ(FWatcher.Report, expected);
    EXPECT_EQ(FWatcher.Report.mid(0, 12),
              QStringList({"", kHeader, "", "create sequence ID_GEN start with 1", ";", "", "create table LOGTIME (",
                           " N number(*, 0) not null primary key,", " DT date,", " EV_N number(*, 0),",
                           " POBJ_N number(*, 0),", " CLI_N number(*, 0)"}));
    EXPECT_FALSE(FWatcher.Report.join(QLatin1Char('\n')).contains(QStringLiteral("Секрет-1")));

    EXPECT_EQ(Triggers().size(), 6);
    EXPECT_EQ(Count(QStringLiteral("TARV_PARAMS")), 1);
    EXPECT_EQ(Count(QStringLiteral("ADDWORKTIME")), 1);
    EXPECT_EQ(Column(QStringLiteral("select N as V from HLDTAB order by N")),
              QStringList({"10", "11", "12", "13", "14", "15"}));
    EXPECT_EQ(Count(QStringLiteral("TIMEKEEPERS")), 1);
    EXPECT_EQ(FErrList, nullptr) << "the window is freed before the handler returns";
}

TEST_F(ScriptRunnerTest, RunWithoutLogonListsEveryStatement)
{
    // With the session logged off, every statement fails.
    FWindow->osURV->LogOff();
    Run();
    EXPECT_EQ(FWatcher.Events, QStringList({kDoneWithErrors, QStringLiteral("error list")}));
    EXPECT_EQ(FWatcher.Report.count(QStringLiteral(";")), 83) << "every statement was tried";
    // Two heading lines, then each of the 83 statements framed by an empty line and ";": 2 + 304 +
    // 166 = 472.
    EXPECT_EQ(FWatcher.Report.size(), 2 + 304 + 2 * 83);
}

TEST_F(ScriptRunnerTest, LastSeedRowsStayUncommittedUntilNextCommit)
{
    // The second session on the same database sees only committed rows.
    Run();
    TOracleSession other;
    FUrv.LogOn(other);
    // Each of these is committed by the create that follows it.
    EXPECT_EQ(Count(&other, QStringLiteral("TIMEKEEPERS")), 1);
    EXPECT_EQ(Count(&other, QStringLiteral("TARV_PARAMS")), 1);
    EXPECT_EQ(Count(&other, QStringLiteral("ADDWORKTIME")), 1);
    // The seed rows after the last create are not.
    EXPECT_EQ(Count(&other, QStringLiteral("FORMT13")), 0);
    EXPECT_EQ(Count(&other, QStringLiteral("TIPE_ABS")), 0);
    EXPECT_EQ(Count(&other, QStringLiteral("HLDTAB")), 0);
    // The run leaves its last work in an open transaction.
    EXPECT_TRUE(FWindow->osURV->InTransaction());

    FWindow->osURV->Commit();
    EXPECT_EQ(Count(&other, QStringLiteral("FORMT13")), 5);
    EXPECT_EQ(Count(&other, QStringLiteral("TIPE_ABS")), 5);
    EXPECT_EQ(Count(&other, QStringLiteral("HLDTAB")), 6);
}

TEST_F(ScriptRunnerTest, RunnerTextRules)
{
    FWindow->RVardo = QStringList{
        QStringLiteral("create table RULES ("),
        QStringLiteral(" A number(*, 0),"),
        QStringLiteral("   "),  // blanks: kept as a line of the statement
        QString(),              // empty: skipped, ends nothing
        QStringLiteral(" B varchar2(10)"),
        QStringLiteral(")@ not part of it@ nor this"),
        QStringLiteral("insert into RULES (A, B) values (1, 'x')@"),
        QStringLiteral("@"),
        QStringLiteral("insert into NO_SUCH_TABLE (A)"),
        QStringLiteral("  "),
        QStringLiteral(" values (1)@ dropped"),
        QStringLiteral("insert into RULES (A) values (2)"),
    };
    Run();
    EXPECT_EQ(FWatcher.Events, QStringList({kDoneWithErrors, QStringLiteral("error list")}));
    // The blank-only line stays in its statement and the empty line vanishes. Text after a line's
    // first "@" is dropped. The lone "@" makes an empty statement that fails and shows as just ""
    // and ";".
    EXPECT_EQ(FWatcher.Report,
              QStringList({"", kHeader, "", ";", "", "insert into NO_SUCH_TABLE (A)", "  ", " values (1)", ";"}));
    EXPECT_EQ(Column(QStringLiteral("select A || B as V from RULES order by A")), QStringList("1x"))
        << "the last statement had no @ and never ran";
}

TEST_F(ScriptRunnerTest, SmallScriptWithoutFailuresShowsNoList)
{
    // Both statements succeed, so only the closing box appears.
    FWindow->RVardo = QStringList{QStringLiteral("create table OK_ONLY (A number(*, 0))@"),
                                  QStringLiteral("insert into OK_ONLY (A) values (7)@")};
    Run();
    EXPECT_EQ(FWatcher.Events, QStringList(kDone));
    EXPECT_EQ(Column(QStringLiteral("select A as V from OK_ONLY")), QStringList("7"));
}

// A schema with one row in each table of the foreign-key chains.
class SchemaRulesTest : public ScriptRunnerTest {
protected:
    // Runs the script and commits, then inserts rows in the same session, parents first, so each
    // foreign key finds its row. Codes marked with a comment are given as 0 and replaced by
    // triggers. COD_ABS 5 refers to a seeded TIPE_ABS row.
    void SetUp() override
    {
        ScriptRunnerTest::SetUp();
        Run();
        FWindow->osURV->Commit();
        for (const char* sql : {
                 "insert into SHABL (CODE, NAIM_K) values (1, 'Ш1')",
                 "insert into SHABL (CODE, NAIM_K) values (2, 'Ш2')",
                 "insert into SMENA (CODE, NAIM_K, COD_SH) values (0, 'С1', 1)",         // CODE 1
                 "insert into SMENA (CODE, NAIM_K, COD_SH) values (0, 'С2', 2)",         // CODE 2
                 "insert into SH_FIELD (CODE, COD_SMEN, NPP) values (0, 1, 1)",
                 "insert into KONTUR (CODE, NAIM) values (1, 'К1')",
                 "insert into KONTUR (CODE, NAIM) values (2, 'К2')",
                 "insert into D_IN_KONT (COD_KONT, SNS_N) values (1, 5)",
                 "insert into D_IN_KONT (COD_KONT, SNS_N) values (2, 5)",
                 "insert into GRAPHS (CODE, COD_KONT, COD_SHABL) values (1, 1, 1)",
                 "insert into TIMETABLE (CODE, COD_GRAF, COD_SMEN) values (0, 1, 2)",    // CODE 1
                 "insert into ABSENCE (CODE, CLI_N, COD_ABS, DAT_N, DAT_K) values (0, 1, 5, to_date('2024-01-01', 'YYYY-MM-DD'), to_date('2024-01-02', 'YYYY-MM-DD'))",
                 "insert into CLIGROUP (CODE, NAIM) values (0, 'Г')",                   // CODE 1
                 "insert into CLI_IN_GR (COD_GR, CLI_N) values (1, 1)",
             })
            Exec(QString::fromUtf8(sql));
    }

    // Only an EOracleError counts as refused; any other exception escapes to the test.
    bool Refused(const QString& sql)
    {
        try {
            Exec(sql);
        } catch (const EOracleError&) {
            return true;
        }
        return false;
    }
};

TEST_F(SchemaRulesTest, TriggersReplaceGivenKeys)
{
    EXPECT_EQ(Column(QStringLiteral("select CODE as V from SMENA order by CODE")), QStringList({"1", "2"}));
    EXPECT_EQ(Column(QStringLiteral("select CODE as V from SH_FIELD")), QStringList("1"));
    EXPECT_EQ(Column(QStringLiteral("select CODE as V from TIMETABLE")), QStringList("1"));
    EXPECT_EQ(Column(QStringLiteral("select CODE as V from ABSENCE")), QStringList("1"));
    EXPECT_EQ(Column(QStringLiteral("select CODE as V from CLIGROUP")), QStringList("1"));
    // The 99 given here is replaced by the next trigger-supplied code, 2.
    Exec(QStringLiteral("insert into CLIGROUP (CODE, NAIM) values (99, 'Г2')"));
    EXPECT_EQ(Column(QStringLiteral("select CODE as V from CLIGROUP order by CODE")), QStringList({"1", "2"}));
}

TEST_F(SchemaRulesTest, ForeignKeysCascadeOrRefuse)
{
    struct Case {
        const char* Name;
        const char* Delete;
        bool Refused;
        std::vector<std::pair<const char*, int>> RowsAfter;  // table, rows left
    };
    // For example, SHABL 1 is refused while GRAPHS 1 refers to it. Once GRAPHS 1, and with it the
    // TIMETABLE row, is deleted, the same delete succeeds and takes SMENA 1 and SH_FIELD with it.
    const Case cases[] = {
        {"SHABL referred to by GRAPHS", "delete from SHABL where CODE = 1", true, {{"SHABL", 2}, {"SMENA", 2}}},
        {"SHABL whose SMENA a TIMETABLE day uses", "delete from SHABL where CODE = 2", true, {{"SMENA", 2}}},
        {"KONTUR referred to by GRAPHS", "delete from KONTUR where CODE = 1", true, {{"D_IN_KONT", 2}}},
        {"KONTUR deletes its D_IN_KONT", "delete from KONTUR where CODE = 2", false, {{"D_IN_KONT", 1}}},
        {"GRAPHS deletes its days", "delete from GRAPHS where CODE = 1", false, {{"TIMETABLE", 0}}},
        {"SHABL deletes SMENA and SH_FIELD", "delete from SHABL where CODE = 1", false,
         {{"SHABL", 1}, {"SMENA", 1}, {"SH_FIELD", 0}}},
        {"SMENA once its days are gone", "delete from SMENA where CODE = 2", false, {{"SMENA", 0}}},
        {"TIPE_ABS deletes its ABSENCE", "delete from TIPE_ABS where CODE = 5", false, {{"ABSENCE", 0}}},
        {"CLIGROUP deletes its members", "delete from CLIGROUP where CODE = 1", false, {{"CLI_IN_GR", 0}}},
    };
    // The cases run in order: each leaves the rows that the next one expects.
    for (const Case& c : cases) {
        EXPECT_EQ(Refused(QString::fromUtf8(c.Delete)), c.Refused) << c.Name;
        for (const auto& [table, rows] : c.RowsAfter)
            EXPECT_EQ(Count(QString::fromLatin1(table)), rows) << c.Name << ": " << table;
    }
}

TEST_F(SchemaRulesTest, UniqueConstraintsRefuseSecondRow)
{
    // One row in each date-keyed table, so the repeats below collide with them.
    Exec(QStringLiteral("insert into SUMMERTIME (DAT, UPDOWN) values (to_date('2024-03-31', 'YYYY-MM-DD'), 1)"));
    Exec(QStringLiteral("insert into NEWWEEKEND (DAT) values (to_date('2024-03-31', 'YYYY-MM-DD'))"));
    Exec(QStringLiteral("insert into NEWWORKDAY (DAT) values (to_date('2024-03-31', 'YYYY-MM-DD'))"));
    // Each repeats a value already present: the D_IN_KONT pair from SetUp, the seeded timekeeper's
    // NICKNAME, and the same date. The SUMMERTIME row differs in UPDOWN, so its uniqueness rests
    // on the date alone.
    const char* refused[] = {
        "insert into D_IN_KONT (COD_KONT, SNS_N) values (1, 5)",
        "insert into TIMEKEEPERS (CODE, NICKNAME) values (2, 'Старший табельщик')",
        "insert into SUMMERTIME (DAT, UPDOWN) values (to_date('2024-03-31', 'YYYY-MM-DD'), 0)",
        "insert into NEWWEEKEND (DAT) values (to_date('2024-03-31', 'YYYY-MM-DD'))",
        "insert into NEWWORKDAY (DAT) values (to_date('2024-03-31', 'YYYY-MM-DD'))",
    };
    for (const char* sql : refused)
        EXPECT_TRUE(Refused(QString::fromUtf8(sql))) << sql;
    // Changing only the colliding value is accepted.
    EXPECT_FALSE(Refused(QStringLiteral("insert into D_IN_KONT (COD_KONT, SNS_N) values (1, 6)")));
    EXPECT_FALSE(Refused(QStringLiteral("insert into TIMEKEEPERS (CODE, NICKNAME) values (2, 'Табельщик')")));
}

} // namespace
