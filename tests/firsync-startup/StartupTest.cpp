/*
 * Tests of the main window's start-up. They cover logging on both sessions from the LoginV and
 * Login sections of the settings file, connection-dialog retries, how values are written back, and
 * the state of the window once it is open. Each case follows the same order: prepare the databases
 * and the file, arm the dialog answers with WhenShown, then call Start. Start blocks while a
 * connection dialog is modal, and the armed timer answers that dialog from inside its event loop.
 * Afterwards the test checks what the dialogs showed (Seen), the boxes recorded by the fixture
 * (Boxes.Shown), the settings file and the window's widgets.
 */
#include "StartupFixture.h"

#include "CParam.h"
#include "IniFile.h"
#include "SVardo.h"
#include "Scrambler.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Each text appears as the start of the dialog's error label, and also as the whole text of the
// box shown when a typed retry fails.
const QString kVardoError = QStringLiteral("Нет соединения с БД \"Вардо\"!");
const QString kUrvError = QStringLiteral("Нет соединения с БД \"УРВ\"!");

// What the settings file holds for one logon section before the start.
enum class Logon { Missing, Good, Bad };
// What the user does in one connection dialog.
enum class Answer { Cancel, TypeGood, TypeBad };

// Compared on all three fields. The stream operator below prints them quoted in gtest failure
// messages.
struct LogonValues {
    QString Database;
    QString User;
    QString Password;
    bool operator==(const LogonValues& o) const
    {
        return Database == o.Database && User == o.User && Password == o.Password;
    }
};

std::ostream& operator<<(std::ostream& out, const LogonValues& v)
{
    return out << '"' << v.Database.toStdString() << "\" \"" << v.User.toStdString() << "\" \"" << v.Password.toStdString() << '"';
}

// The values of a section as the connection dialog wrote them (the password unscrambled).
LogonValues StoredLogon(const QString& section)
{
    // A missing Database or UserName reads as kMissing. A missing Password reads as an empty
    // string before it is unscrambled, so an absent section compares as {kMissing, kMissing,
    // XorDecode("")}.
    const TIniFile ini = Settings();
    const QString& missing = StartupTest::kMissing;
    return {ini.ReadString(section, QStringLiteral("Database"), missing), ini.ReadString(section, QStringLiteral("UserName"), missing),
            XorDecode(ini.ReadString(section, QStringLiteral("Password"), QString()))};
}

QByteArray ReadSettingsFile()
{
    QFile file(SettingsPath());
    // Returns an empty array when the file cannot be opened, for example when it is absent or a
    // folder stands in its place.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A snapshot taken when the dialog appears, before anything has been typed into it.
struct SeenDialog {
    QString Section;
    QString ErrorText;
    bool ErrorInRed;
    LogonValues Shown;
};

// DialogSections names the section of each expected dialog, matching Answers one for one. Failed
// is the expected StartFailed(), and BoxTexts lists the error boxes in the order they are shown.
struct StartCase {
    const char* Name;
    Logon Vardo;
    Logon Urv;
    QVector<Answer> Answers;  // one per dialog expected, in order
    QStringList DialogSections;
    bool Failed;
    QStringList BoxTexts;  // error boxes expected
};

} // namespace

class StartupLogonTest : public StartupTest {
protected:
    LogonValues Good(const TestDatabase& db) const { return {db.ConnectString(), db.UserName(), db.Password()}; }
    // A database that does not exist on the same server.
    LogonValues Bad(const TestDatabase& db) const { return {db.ConnectString() + QStringLiteral("_missing"), db.UserName(), QStringLiteral("wrong")}; }

    // A Missing logon writes nothing, so that section is absent from the file.
    void Prepare(const QString& section, Logon logon, const TestDatabase& db)
    {
        if (logon == Logon::Missing)
            return;
        const LogonValues v = logon == Logon::Good ? Good(db) : Bad(db);
        WriteLogon(section, v.Database, v.User, v.Password);
    }

    // The values the dialog is expected to show pre-filled. For an absent section the test expects
    // an empty database and password, with the user name "vardo" for LoginV or "urv" for Login.
    // Otherwise it expects the values that Prepare wrote.
    LogonValues Expected(const QString& section, Logon logon) const
    {
        const TestDatabase& db = section == QLatin1String("LoginV") ? Vardo : Urv;
        if (logon == Logon::Missing)
            return {QString(), section == QLatin1String("LoginV") ? QStringLiteral("vardo") : QStringLiteral("urv"), QString()};
        return logon == Logon::Good ? Good(db) : Bad(db);
    }

    // Answers each connection dialog in turn and records what it showed.
    void AnswerDialogs(QVector<Answer> answers)
    {
        if (answers.isEmpty())
            return;
        // Each answered dialog arms a new watcher for the remaining answers, because WhenShown
        // acts on one showing only. The second dialog opens only after the first has been
        // answered.
        WhenShown([] { return FCParam; }, [this, answers] {
            TFCParam& dialog = *FCParam;
            // The error label's colour is read from its palette's foreground role, and the three
            // fields are read as pre-filled.
            Seen.append({dialog.FLoginSection, dialog.LError->text(),
                         dialog.LError->palette().color(dialog.LError->foregroundRole()) == Qt::red,
                         {dialog.EBase->text(), dialog.EUser->text(), dialog.EPass->text()}});
            const TestDatabase& db = dialog.FLoginSection == QLatin1String("LoginV") ? Vardo : Urv;
            const Answer answer = answers.first();
            AnswerDialogs(answers.mid(1));
            if (answer == Answer::Cancel) {
                dialog.BBClose->click();
                return;
            }
            // Typed keeps what was entered for each section. The loop later checks that the file
            // holds exactly these values, even when the logon with them failed.
            Typed[dialog.FLoginSection] = answer == Answer::TypeGood ? Good(db) : Bad(db);
            dialog.EBase->setText(Typed[dialog.FLoginSection].Database);
            dialog.EUser->setText(Typed[dialog.FLoginSection].User);
            dialog.EPass->setText(Typed[dialog.FLoginSection].Password);
            dialog.BBOK->click();
        });
    }

    QVector<SeenDialog> Seen;
    QMap<QString, LogonValues> Typed;
};

TEST_F(StartupLogonTest, LogonOfBothSessions)
{
    // The access-control tables hold types 1 and 4 for every case. Because the type-list key is
    // never written, TypeList is expected to be the default "1,4".
    CreateUserTypes({{1, QStringLiteral("Сотрудники")}, {4, QStringLiteral("Уволенные")}});
    // For example, "access-control retry fails" stores a bad LoginV and a good Login. One dialog
    // opens for LoginV and is answered with bad values, so the start fails with a single
    // kVardoError box.
    const StartCase cases[] = {
        {"no settings file, dialog cancelled", Logon::Missing, Logon::Missing, {Answer::Cancel}, {"LoginV"}, true, {}},
        {"both logons succeed", Logon::Good, Logon::Good, {}, {}, false, {}},
        {"access-control dialog cancelled", Logon::Bad, Logon::Good, {Answer::Cancel}, {"LoginV"}, true, {}},
        {"access-control retry fails", Logon::Bad, Logon::Good, {Answer::TypeBad}, {"LoginV"}, true, {kVardoError}},
        {"access-control retry succeeds", Logon::Missing, Logon::Good, {Answer::TypeGood}, {"LoginV"}, false, {}},
        {"time-accounting dialog cancelled", Logon::Good, Logon::Missing, {Answer::Cancel}, {"Login"}, true, {}},
        {"time-accounting retry fails", Logon::Good, Logon::Bad, {Answer::TypeBad}, {"Login"}, true, {kUrvError}},
        {"time-accounting retry succeeds", Logon::Good, Logon::Bad, {Answer::TypeGood}, {"Login"}, false, {}},
        {"both asked, both retries succeed", Logon::Missing, Logon::Missing, {Answer::TypeGood, Answer::TypeGood},
         {"LoginV", "Login"}, false, {}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case resets the file and all records. Start then closes the previous case's
        // window.
        RemoveSettings();
        Boxes.Shown.clear();
        Seen.clear();
        Typed.clear();
        Prepare(QStringLiteral("LoginV"), c.Vardo, Vardo);
        Prepare(QStringLiteral("Login"), c.Urv, Urv);

        // The answers must be armed before Start, because Start does not return while a connection
        // dialog is open.
        AnswerDialogs(c.Answers);
        Start();

        EXPECT_EQ(Window->StartFailed(), c.Failed);
        // ASSERT_EQ returns from the whole test on a mismatch, so the later cases do not run.
        ASSERT_EQ(Seen.size(), c.DialogSections.size());
        for (int i = 0; i < Seen.size(); ++i) {
            const QString& section = c.DialogSections[i];
            const bool vardo = section == QLatin1String("LoginV");
            EXPECT_EQ(Seen[i].Section, section);
            // The label holds the database's error text, two spaces, and then the prompt for the
            // connection values.
            EXPECT_EQ(Seen[i].ErrorText, (vardo ? kVardoError : kUrvError) + QStringLiteral("  Укажите параметры подключения:"));
            EXPECT_TRUE(Seen[i].ErrorInRed);
            EXPECT_EQ(Seen[i].Shown, Expected(section, vardo ? c.Vardo : c.Urv));
        }
        QStringList boxTexts;
        // Every box in these cases must be an error box with only an OK button.
        for (const DialogRecord& box : Boxes.Shown) {
            boxTexts << box.Text;
            EXPECT_EQ(box.Kind, mtError);
            EXPECT_EQ(box.Buttons, mbOK);
        }
        EXPECT_EQ(boxTexts, c.BoxTexts);
        // What was typed stays in the file, whatever came of the retry.
        for (auto it = Typed.cbegin(); it != Typed.cend(); ++it) {
            EXPECT_EQ(StoredLogon(it.key()), it.value()) << it.key().toStdString();
        }
        // After a failed access-control logon the time-accounting one is never tried.
        if (c.Failed && c.DialogSections.last() == QLatin1String("LoginV")) {
            EXPECT_FALSE(Window->osURV->Connected());
        }
        // Only successful starts go on to check the window.
        if (c.Failed)
            continue;

        EXPECT_TRUE(Window->osVardo->Connected());
        EXPECT_TRUE(Window->osURV->Connected());
        // The defaults of an opened window: the date is 1 January 2004, the label is empty and the
        // bar is at 0.
        EXPECT_EQ(Window->DE1->date(), QDate(2004, 1, 1));
        EXPECT_TRUE(Window->L->text().isEmpty());
        EXPECT_EQ(Window->PBar1->value(), 0);
        EXPECT_EQ(TypeList, QStringLiteral("1,4"));
        // The next start uses the values kept in the file and asks nothing.
        Seen.clear();
        // Starts again with Seen cleared and no answers armed, so the values kept in the file must
        // be enough.
        Start();
        EXPECT_FALSE(Window->StartFailed());
        EXPECT_TRUE(Seen.isEmpty());
    }
}

// Both sessions log on through PgBouncer (session pooling, its defaults) as the settings file
// points them, with the session settings they read by. Server options in a connect string, which
// PgBouncer refuses at logon, fail that logon as any failed logon does: the connection dialog asks.
TEST_F(StartupLogonTest, LogonThroughPgBouncer)
{
    CreateUserTypes({{1, QStringLiteral("Сотрудники")}, {4, QStringLiteral("Уволенные")}});
    // The failing case appends a query asking the server to set search_path. The successful case
    // appends nothing.
    const struct {
        const char* Name;
        const char* VardoQuery;  // appended to the access-control connect string
        bool Failed;
    } cases[] = {
        {"as the settings file points them", "", false},
        {"server options in the access-control connect string", "?options=-c%20search_path%3Dpublic", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        RemoveSettings();
        Boxes.Shown.clear();
        Seen.clear();
        // Both sections are written for the pooler route, then LoginV is overwritten with the
        // possibly extended connect string.
        WriteGoodLogons(Route::Pooler);
        const QString vardoConnect = Vardo.ConnectString(Route::Pooler) + QLatin1String(c.VardoQuery);
        WriteLogon(QStringLiteral("LoginV"), vardoConnect, Vardo.UserName(), Vardo.Password());
        // Only the failing case expects a dialog, and that dialog is cancelled.
        AnswerDialogs(c.Failed ? QVector<Answer>{Answer::Cancel} : QVector<Answer>{});

        Start();

        EXPECT_EQ(Window->StartFailed(), c.Failed);
        // Neither case may show a box: the refused logon is reported through the connection dialog
        // alone.
        EXPECT_TRUE(Boxes.Shown.isEmpty());
        if (c.Failed) {
            ASSERT_EQ(Seen.size(), 1);
            EXPECT_EQ(Seen[0].Section, QStringLiteral("LoginV"));
            EXPECT_EQ(Seen[0].ErrorText, kVardoError + QStringLiteral("  Укажите параметры подключения:"));
            EXPECT_EQ(Seen[0].Shown.Database, vardoConnect);
            // Because the access-control logon failed, the time-accounting session was never
            // connected either.
            EXPECT_FALSE(Window->osVardo->Connected());
            EXPECT_FALSE(Window->osURV->Connected());
            continue;
        }
        EXPECT_TRUE(Seen.isEmpty());
        // Each session is paired with its database so both get the same checks.
        const std::pair<TOracleSession*, const TestDatabase*> sessions[] = {{Window->osVardo, &Vardo}, {Window->osURV, &Urv}};
        for (const auto& [session, db] : sessions) {
            ASSERT_TRUE(session->Connected());
            EXPECT_EQ(session->LogonDatabase, db->ConnectString(Route::Pooler));
            // The test expects both sessions to read dates with DateStyle "ISO, YMD" even through
            // the pooler.
            EXPECT_EQ(SqlValue(*session, QStringLiteral("select current_setting('DateStyle') from DUAL")), QStringLiteral("ISO, YMD"));
        }
        EXPECT_EQ(Window->ComboTip->count(), 2);  // the user types, read through PgBouncer
    }
}

// The password is typed blind, one "*" per character, whatever the style's own mask.
TEST(ConnectionDialog, PasswordShowsOneAsteriskPerCharacter)
{
    // A dialog with no parent is created without being shown. Only its password field is
    // exercised.
    TFCParam dialog(nullptr);
    dialog.EPass->setText(QStringLiteral("пароль1"));
    // The seven characters of the text give seven asterisks, while text() keeps the real value.
    EXPECT_EQ(dialog.EPass->displayText(), QStringLiteral("*******"));
    EXPECT_EQ(dialog.EPass->text(), QStringLiteral("пароль1"));
}

TEST_F(StartupLogonTest, FailedWriteKeepsTheDialogOpen)
{
    // A folder where the settings file should be: nothing can be written there.
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    bool stayedOpen = false;
    // No logons were written, so the start opens the LoginV dialog. Only the database is typed
    // before OK. Writing fails because a folder stands where the file should be, and the dialog
    // must stay open with its text intact. Closing it with BBClose then makes the start fail.
    WhenShown([] { return FCParam; }, [&] {
        FCParam->EBase->setText(Vardo.ConnectString());
        FCParam->BBOK->click();
        stayedOpen = FCParam && FCParam->isVisible() && FCParam->EBase->text() == Vardo.ConnectString();
        FCParam->BBClose->click();
    });
    Start();

    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(Window->StartFailed());
    // Exactly one box is expected: the standard error box that names the settings path. The folder
    // is removed by the fixture's destructor.
    ASSERT_EQ(Boxes.Shown.size(), 1);
    EXPECT_EQ(Boxes.Shown[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_EQ(Boxes.Shown[0].Text, QStringLiteral("Unable to write to ") + SettingsPath());
}

// A value with a character that Windows-1251 lacks would be stored changed ("?" in its place), one
// with a line break (pasted with the end of its line) not at all: it is refused, naming the field,
// before anything is written; the dialog stays open and takes the corrected value.
TEST_F(StartupLogonTest, AValueTheSettingsFileCannotHoldIsRefusedBeforeAnythingIsWritten)
{
    // %1 is left empty for the password, so the box never reveals a hidden character. For the
    // other fields it is filled with the quoted offending character.
    const QString outside = QStringLiteral("символ%1, которого нет в кодировке Windows-1251");
    const QString lineBreak = QStringLiteral("перевод строки");
    CreateUserTypes({{1, QStringLiteral("Сотрудники")}, {4, QStringLiteral("Уволенные")}});
    const struct {
        // A pointer to the TFCParam member selects which edit field each case fills in.
        QLineEdit* TFCParam::*Field;
        QString Typed;
        QString Corrected;
        QString FieldName;
        QString What;  // as the box names it: never a character of the hidden password
    } cases[] = {
        {&TFCParam::EPass, QStringLiteral("Pässwort"), Vardo.Password(), QStringLiteral("Пароль"), outside.arg(QString())},
        {&TFCParam::EUser, QStringLiteral("vardo😀"), Vardo.UserName(), QStringLiteral("Пользователь"), outside.arg(QStringLiteral(" \"😀\""))},
        {&TFCParam::EBase, Vardo.ConnectString() + QStringLiteral("中"), Vardo.ConnectString(),
         QStringLiteral("База данных"), outside.arg(QStringLiteral(" \"中\""))},
        // The database comes first: before, it was written and the user name then refused by the file.
        {&TFCParam::EUser, Vardo.UserName() + QStringLiteral("\n"), Vardo.UserName(), QStringLiteral("Пользователь"), lineBreak},
        {&TFCParam::EPass, Vardo.Password() + QStringLiteral("\r\n"), Vardo.Password(), QStringLiteral("Пароль"), lineBreak},
        {&TFCParam::EBase, QStringLiteral("\r") + Vardo.ConnectString(), Vardo.ConnectString(), QStringLiteral("База данных"), lineBreak},
        {&TFCParam::EPass, QStringLiteral("Pä\nss"), Vardo.Password(), QStringLiteral("Пароль"), lineBreak},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        RemoveSettings();
        Boxes.Shown.clear();
        // A bad LoginV makes the start open a dialog. A good Login means no second dialog follows.
        Prepare(QStringLiteral("LoginV"), Logon::Bad, Vardo);
        Prepare(QStringLiteral("Login"), Logon::Good, Urv);
        const QByteArray before = ReadSettingsFile();
        // The file must hold something before the refusal, otherwise the comparison with
        // afterRefusal would prove nothing.
        ASSERT_FALSE(before.isEmpty());

        bool stayedOpen = false;
        bool fieldHasFocus = false;
        QByteArray afterRefusal;
        WhenShown([] { return FCParam; }, [&] {
            TFCParam& dialog = *FCParam;
            // All three fields are first set to good values, then the case's field is overwritten,
            // so exactly one field is wrong.
            dialog.EBase->setText(Vardo.ConnectString());
            dialog.EUser->setText(Vardo.UserName());
            dialog.EPass->setText(Vardo.Password());
            (dialog.*c.Field)->setText(c.Typed);
            dialog.BBOK->click();
            // The file is read right after the refused OK. It must be byte for byte as it was
            // before.
            afterRefusal = ReadSettingsFile();
            stayedOpen = FCParam && FCParam->isVisible() && (dialog.*c.Field)->text() == c.Typed;
            // The offending field is expected to hold the keyboard focus after the refusal.
            fieldHasFocus = dialog.focusWidget() == dialog.*c.Field;
            // Corrected, the values go through and the retry logs on.
            (dialog.*c.Field)->setText(c.Corrected);
            // The corrected OK goes through and the logon succeeds. That is why StartFailed() is
            // false and LoginV ends up holding Good(Vardo).
            dialog.BBOK->click();
        });
        Start();

        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(fieldHasFocus);
        EXPECT_EQ(afterRefusal, before);
        // Only the refusal adds a box. The successful retry adds none.
        ASSERT_EQ(Boxes.Shown.size(), 1);
        EXPECT_EQ(Boxes.Shown[0].Text, QStringLiteral("В поле \"%1\" есть %2: такое значение не может быть сохранено. Исправьте его.")
                                           .arg(c.FieldName, c.What));
        EXPECT_EQ(Boxes.Shown[0].Kind, mtError);
        EXPECT_FALSE(Window->StartFailed());
        EXPECT_EQ(StoredLogon(QStringLiteral("LoginV")), Good(Vardo));
    }
}

TEST_F(StartupTest, FailureAfterBothLogonsStillOpensTheWindow)
{
    // The access-control database has no CLITYPES.
    WriteGoodLogons();
    // CreateUserTypes is not called, so the access-control database has no CLITYPES and reading
    // the user types fails after both logons.
    Start();

    EXPECT_FALSE(Window->StartFailed());
    ASSERT_EQ(Boxes.Shown.size(), 1);
    EXPECT_EQ(Boxes.Shown[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_TRUE(Boxes.Shown[0].Text.contains(QStringLiteral("clitypes"), Qt::CaseInsensitive)) << Boxes.Shown[0].Text.toStdString();
    EXPECT_EQ(Window->DE1->date(), QDate(2004, 1, 1));
    EXPECT_EQ(TypeList, QStringLiteral("1,4"));
    // With no types read, ComboTip has no current item: index -1 and empty text.
    EXPECT_EQ(Window->ComboTip->currentIndex(), -1);
    EXPECT_TRUE(Window->ComboTip->currentText().isEmpty());
}

TEST_F(StartupTest, DismissedTypeChoice)
{
    struct Case {
        const char* Name;
        QVector<UserType> Types;
        const char* Stored;  // Params/Выбыл, nullptr when missing
        QString Shown;
        QVariant Key;
    };
    // Type 4 is the one chosen when the stored choice is missing or is not a number. Both lists
    // give a case with and without it.
    const QVector<UserType> withFour = {{1, QStringLiteral("Сотрудники")}, {2, QStringLiteral("Гости")}, {4, QStringLiteral("Уволенные")}};
    const QVector<UserType> withoutFour = {{1, QStringLiteral("Сотрудники")}, {2, QStringLiteral("Гости")}};
    // The expected choices are: a missing key picks 4 if it exists; "2" picks 2; "abc" behaves
    // like missing; "7", which no row has, leaves nothing chosen.
    const Case cases[] = {
        {"missing, type 4 present", withFour, nullptr, QStringLiteral("Уволенные"), 4},
        {"missing, no type 4", withoutFour, nullptr, QString(), QVariant()},
        {"stored 2", withoutFour, "2", QStringLiteral("Гости"), 2},
        {"stored text, type 4 present", withFour, "abc", QStringLiteral("Уволенные"), 4},
        {"stored type that does not exist", withFour, "7", QString(), QVariant()},
    };
    // The tables are created once, empty. Each case then replaces their rows with SetUserTypes.
    CreateUserTypes({});
    WriteGoodLogons();
    // The settings file is kept between cases and a value is written only when Stored is set. The
    // two cases with a missing key must therefore come before any case that stores one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Closes the previous case's window before its rows are replaced.
        Finish();
        SetUserTypes(c.Types);
        if (c.Stored)
            Settings().WriteString(QStringLiteral("Params"), QStringLiteral("Выбыл"), QString::fromLatin1(c.Stored));

        Start();

        EXPECT_TRUE(Boxes.Shown.isEmpty());
        EXPECT_EQ(Window->ComboTip->count(), c.Types.size());
        EXPECT_EQ(Window->ComboTip->currentText(), c.Shown);
        // currentData is the chosen type's number, or an invalid QVariant when nothing is chosen.
        EXPECT_EQ(Window->ComboTip->currentData(), c.Key);
    }
}

TEST_F(StartupTest, TypeListFromTheSettingsFile)
{
    struct Case {
        const char* Stored;  // nullptr when missing
        QString Expected;
    };
    // A list of integers separated by commas is kept as written, including a space after a comma
    // and negative numbers. An empty value, a missing key, another separator, an empty item or a
    // non-number all give "1,4".
    const Case cases[] = {
        {nullptr, QStringLiteral("1,4")},
        {"", QStringLiteral("1,4")},
        {"1,23,2", QStringLiteral("1,23,2")},
        {"2, 5", QStringLiteral("2, 5")},
        {"-3,0", QStringLiteral("-3,0")},
        {"1;2", QStringLiteral("1,4")},
        {"1,,2", QStringLiteral("1,4")},
        {",1", QStringLiteral("1,4")},
        {"1,", QStringLiteral("1,4")},
        {"1,a", QStringLiteral("1,4")},
    };
    CreateUserTypes({{1, QStringLiteral("Сотрудники")}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored ? c.Stored : "<missing>");
        // Each call starts from a fresh file holding only good logons and this case's value.
        StartWithTypeList(c.Stored);

        EXPECT_FALSE(Window->StartFailed());
        EXPECT_EQ(TypeList, c.Expected);
        // The replacement is made in memory only.
        EXPECT_EQ(Settings().ReadString(kTypesSection, kTypesKey, kMissing), c.Stored ? QString::fromUtf8(c.Stored) : kMissing);
    }
}

// A phase whose bar maximum is 0 (no rows) shows an empty bar, not Qt's "busy" animation.
TEST_F(StartupTest, ProgressBarWithNothingToDoStaysEmpty)
{
    CreateUserTypes({{1, QStringLiteral("Сотрудники")}});
    WriteGoodLogons();
    Start();
    QProgressBar* bar = Window->PBar1;
    // A range of 0 to 1 at value 0 draws the empty bar. Its image serves as the reference.
    bar->setRange(0, 1);
    bar->setValue(0);
    const QImage empty = bar->grab().toImage();
    // The phase's maximum of 0 must leave the range at 0 to 0 and the bar looking exactly like the
    // empty reference image.
    Window->PhaseMaximum([] { return 0; });
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(bar->grab().toImage(), empty);
}
