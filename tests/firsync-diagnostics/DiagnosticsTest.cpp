/*
 * Tests the main window's database diagnostics. Check 1 groups card holders of the listed user
 * types by personnel number read as an integer. Check 2 groups holders of every type by card code.
 * Each test gets a fresh DiagnosticsWindow and a dialog hook that records every message box and
 * answers OK. Most tests call DiagnosticsReport directly and compare its lines with Report(...).
 * RunDiagnostics instead presses the button and inspects the error-list window from a zero-delay
 * timer. The table of number cases uses a shorthand that ExpandLines turns into full lines.
 */
#include "DiagnosticsFixture.h"
#include "Dialogs.h"
#include "ErrList.h"
#include "QStringPrinter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <vector>


namespace {

const QString kNumbersHeading = QStringLiteral("Результаты проверки на дублирование табельных номеров");
const QString kNoNumberDuplicates = QStringLiteral("Дублирующиеся номера не обнаружены");
const QString kNonIntegers = QStringLiteral("Обнаружены не целочисленные табельные номера:");
const QString kCodesHeading = QStringLiteral("Результаты проверки на дублирование кодов карт");
const QString kNoCodeDuplicates = QStringLiteral("Дублирующиеся коды не обнаружены");
const QString kFreeCard = QStringLiteral("Свободная карта");
const QString kLostCard = QStringLiteral("Карта утеряна (неисправна)");

// Joins both checks: the numbers heading and a blank line, the check 1 lines, two blank lines, the
// codes heading and a blank line, then the check 2 lines. For example, Report({a}, {b}) has 8
// lines.
QStringList Report(const QStringList& numberLines, const QStringList& codeLines)
{
    return QStringList{kNumbersHeading, QString()} + numberLines +
           QStringList{QString(), QString(), kCodesHeading, QString()} + codeLines;
}

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every box is recorded and answered with OK, so no test blocks on a dialog.
        SetDialogHook([this](const DialogRecord& box) {
            Boxes.push_back(box);
            return int(mrOk);
        });
        // The shared type list is reset for each test, so check 1 reads user types 1 and 4 unless
        // a test changes it.
        TypeList = QStringLiteral("1,4");
    }
    // The hook captures this fixture, so it is removed before the fixture is destroyed.
    void TearDown() override { SetDialogHook({}); }

    // Presses "Диагностика БД" as the program does (the handler inside the guard). When the report
    // window opens, `whileShown` sees it first; then it is closed with "Выход" unless already closed.
    // Returns whether the window was shown.
    bool RunDiagnostics(const std::function<void(TFErrList&)>& whileShown = {})
    {
        bool shown = false;
        // The timer runs once events are processed. If the report window is up by then, whileShown
        // inspects it; otherwise FErrList is null and the timer does nothing.
        QTimer::singleShot(0, [&] {
            if (!FErrList)
                return;
            shown = true;
            if (whileShown)
                whileShown(*FErrList);
            // whileShown may already have closed the window, for example by saving, so the window
            // is checked again before Выход is pressed.
            if (FErrList && FErrList->isVisible())
                FErrList->BBClose->click();
        });
        Guarded([this] { W.BDiagnozClick(); });
        QCoreApplication::processEvents();  // the timer of a run that opened no window
        return shown;
    }

    // Members are built in declaration order, so Db exists and has created the window before W
    // binds to it.
    DiagnosticsWindow Db;
    TFSVardo& W = Db.Window();
    std::vector<DialogRecord> Boxes;
};

// Personnel-number sets of card holders of type 1 and the lines check 1 gives for them. Rows get
// the card codes 101, 102, ... in the order listed, so check 2 finds nothing. In the expected lines
// "@X" stands for four blanks and the description of holder X, "#X" for the empty-number line of X.
struct NumberCase {
    const char* Name;
    std::vector<std::pair<std::optional<QString>, QString>> Rows;  // number (NULL when missing), surname
    QStringList Lines;
};

// An empty optional, inserted as a NULL number.
const std::optional<QString> kNull;

std::vector<NumberCase> NumberCases()
{
    // Traced example for "a new number between splits the group": 005 and 05 both read as 5 and
    // form one group. 06 ends that group. The later 5 starts a second group for 5, which again
    // names the group's first holder Азов. In "out of 32 bits", 2147483648 does not fit and is
    // listed as not an integer, while $FFFFFFFF reads as -1 and pairs with -1.
    return {
        {"leading zeros", {{"007", "Азов"}, {"7", "Буров"}}, {"Табельный номер: 7", "@Азов", "@Буров"}},
        {"two groups",
         {{"01", "Азов"}, {"02", "Буров"}, {"1", "Ветров"}, {"2", "Громов"}},
         {"Табельный номер: 1", "@Азов", "@Ветров", "Табельный номер: 2", "@Буров", "@Громов"}},
        {"a new number between splits the group",
         {{"005", "Азов"}, {"05", "Буров"}, {"06", "Ветров"}, {"5", "Громов"}},
         {"Табельный номер: 5", "@Азов", "@Буров", "Табельный номер: 5", "@Азов", "@Громов"}},
        {"three equal numbers",
         {{"12", "Азов"}, {"12", "Буров"}, {"12", "Ветров"}},
         {"Табельный номер: 12", "@Азов", "@Буров", "@Ветров"}},
        {"a non-integer number twice",
         {{"12a", "Азов"}, {"12a", "Буров"}},
         {kNoNumberDuplicates, "", "", kNonIntegers, "12a", "12a"}},
        {"hexadecimal and decimal", {{"$10", "Азов"}, {"16", "Буров"}}, {"Табельный номер: 16", "@Азов", "@Буров"}},
        {"blanks, sign and prefixes",
         {{"  +7", "Азов"}, {"0x7", "Буров"}, {"X07", "Ветров"}},
         {"Табельный номер: 7", "@Азов", "@Буров", "@Ветров"}},
        {"out of 32 bits",
         {{"2147483647", "Азов"}, {"2147483648", "Буров"}, {"$FFFFFFFF", "Ветров"}, {"-1", "Громов"}},
         {"Табельный номер: -1", "@Ветров", "@Громов", "", "", kNonIntegers, "2147483648"}},
        {"negative number", {{"-05", "Азов"}, {"-5", "Буров"}}, {"Табельный номер: -5", "@Азов", "@Буров"}},
        {"not integers: inner blank, bare sign, trailing letter",
         {{"+", "Азов"}, {"7", "Буров"}, {"7 8", "Ветров"}, {"7a", "Громов"}},
         {kNoNumberDuplicates, "", "", kNonIntegers, "+", "7 8", "7a"}},
        {"a non-integer number does not end a group",
         {{"007", "Азов"}, {"07", "Буров"}, {"07a", "Ветров"}, {"7", "Громов"}},
         {"Табельный номер: 7", "@Азов", "@Буров", "@Громов", "", "", kNonIntegers, "07a"}},
        {"empty numbers", {{kNull, "Азов"}, {kNull, kFreeCard}, {kNull, kLostCard}}, {"#Азов", kNoNumberDuplicates}},
        {"blanks sort first, NULL last",
         {{"   ", "Азов"}, {"  ", kFreeCard}, {"7", "Буров"}, {"7", "Ветров"}, {kNull, "Громов"}},
         {"#Азов", "Табельный номер: 7", "@Буров", "@Ветров", "#Громов"}},
    };
}

// Upper-case hexadecimal without a prefix; for example, 300 gives 12C.
QString HexText(qint64 code) { return QString::number(code, 16).toUpper(); }

QStringList ExpandLines(const NumberCase& c)
{
    QStringList lines;
    for (const QString& line : c.Lines) {
        // An empty line has no front character and passes through unchanged.
        const QChar marker = line.isEmpty() ? QChar() : line.front();
        if (marker != QLatin1Char('@') && marker != QLatin1Char('#')) {
            lines << line;
            continue;
        }
        const QString surname = line.mid(1);
        // Row i of a case got code 101 + i, so the code is found by searching for the surname from
        // 101 on. Surnames are unique within each case, and an absent surname would make at()
        // throw.
        qint64 code = 101;
        while (c.Rows.at(code - 101).second != surname)
            ++code;
        // For example, code 101 gives "101 (65 hex)".
        const QString card = QStringLiteral("%1 (%2 hex)").arg(code).arg(HexText(code));
        lines << (marker == QLatin1Char('@')
                      ? QStringLiteral("    %1 Иван Петрович (Склад), код карты %2").arg(surname, card)
                      : QStringLiteral("Пустой табельный номер: код карты %1   %2 Иван Петрович").arg(card, surname));
    }
    return lines;
}

TEST_F(Diagnostics, PersonnelNumberSetsGiveTheirReportLines)
{
    for (const NumberCase& c : NumberCases()) {
        SCOPED_TRACE(c.Name);
        // Each case starts from an empty table, while N keeps counting across cases.
        Db.ClearCards();
        qint64 code = 101;
        for (const auto& [number, surname] : c.Rows) {
            // Codes 101, 102, … are all distinct, so check 2 finds nothing; NUM_KD is the code in
            // hex.
            Db.Insert({number, surname, code, HexText(code)});
            ++code;
        }
        EXPECT_EQ(W.DiagnosticsReport(), Report(ExpandLines(c), {kNoCodeDuplicates}));
    }
}

TEST_F(Diagnostics, CardCodesOfZeroAndNullAreNoDuplicatesAndLargeCodesReadAs32Bits)
{
    const qint64 large = (qint64(1) << 31) + 5;  // 2147483653, read as -2147483643
    // Two zero codes and two NULL codes must not be reported as duplicates in check 2.
    Db.Insert({"1", "Азов", 0, "0"});
    Db.Insert({"2", "Буров", 0, "0"});
    Db.Insert({"3", "Ветров", std::nullopt, ""});
    Db.Insert({"4", "Громов", std::nullopt, ""});
    // The same large code twice is reported. Check 2 reads it as a signed 32-bit value in decimal
    // but keeps 80000005 in hex, while check 1 shows the full value.
    Db.Insert({"5", "Дронов", large, "80000005"});
    Db.Insert({"5", "Ершов", large, "80000005"});

    EXPECT_EQ(W.DiagnosticsReport(),
              Report({"Табельный номер: 5",
                      "    Дронов Иван Петрович (Склад), код карты 2147483653 (80000005 hex)",
                      "    Ершов Иван Петрович (Склад), код карты 2147483653 (80000005 hex)"},
                     {"Код карты: -2147483643 (dec)  80000005 (hex)", "    Дронов Иван Петрович (Склад)",
                      "    Ершов Иван Петрович (Склад)"}));
}

TEST_F(Diagnostics, CardCodesAreCheckedOverEveryUserType)
{
    Db.Insert({"1", "Азов", 300, "12C"});
    // Type 9 is outside the list 1,4, yet Буров still appears in check 2.
    Db.Insert({"2", "Буров", 300, "12C", 9});
    Db.Insert({"3", "Ветров", 300, "12C"});
    Db.Insert({"4", "Громов", 400, "190"});
    // A type 0 row with empty names shares code 400; its line keeps the blanks and shows empty
    // department brackets.
    Db.Insert({kNull, kFreeCard, 400, "190", 0, "", "", ""});
    Db.Insert({"6", "Дронов", 500, "1F4"});

    EXPECT_EQ(W.DiagnosticsReport(),
              Report({kNoNumberDuplicates},
                     {"Код карты: 300 (dec)  12C (hex)", "    Азов Иван Петрович (Склад)",
                      "    Буров Иван Петрович (Склад)", "    Ветров Иван Петрович (Склад)",
                      "Код карты: 400 (dec)  190 (hex)", "    Громов Иван Петрович (Склад)",
                      "    Свободная карта   ()"}));
}

TEST_F(Diagnostics, EmptyCardTableGivesBothHeadingsAndBothNoDuplicateLines)
{
    EXPECT_EQ(W.DiagnosticsReport(), Report({kNoNumberDuplicates}, {kNoCodeDuplicates}));
    // With no rows the progress bar ends at zero.
    EXPECT_EQ(W.PBar1->value(), 0);
}

TEST_F(Diagnostics, UserTypeListLimitsCheckOneOnly)
{
    Db.Insert({"5", "Азов", 11, "B", 0});
    Db.Insert({"5", "Буров", 12, "C", 1});
    Db.Insert({"5", "Ветров", 13, "D", 7});
    Db.Insert({"5", "Громов", 14, "E", -1});
    const QStringList noCodeDuplicates{kNoCodeDuplicates};

    // An empty list takes every type above 0, here Буров (type 1) and Ветров (type 7).
    TypeList.clear();  // every user type above 0
    EXPECT_EQ(W.DiagnosticsReport(),
              Report({"Табельный номер: 5", "    Буров Иван Петрович (Склад), код карты 12 (C hex)",
                      "    Ветров Иван Петрович (Склад), код карты 13 (D hex)"},
                     noCodeDuplicates));

    TypeList = QStringLiteral("1,4");
    // With 1,4 only Буров is read, so no number is duplicated.
    EXPECT_EQ(W.DiagnosticsReport(), Report({kNoNumberDuplicates}, noCodeDuplicates));

    TypeList = QStringLiteral("0, -1");  // blanks by hand, kept in the statement
    EXPECT_EQ(W.DiagnosticsReport(),
              Report({"Табельный номер: 5", "    Азов Иван Петрович (Склад), код карты 11 (B hex)",
                      "    Громов Иван Петрович (Склад), код карты 14 (E hex)"},
                     noCodeDuplicates));
}

TEST_F(Diagnostics, WorkListsAndChListAfterARun)
{
    Db.Insert({"007", "Азов", 1, "1"});
    Db.Insert({"05", "Буров", 2, "2"});
    Db.Insert({"5", "Ветров", 3, "3"});
    Db.Insert({"7", "Громов", 4, "4"});
    Db.Insert({"x", "Дронов", 5, "5"});
    // One run fills ListTN with numbers in their integer text form, ListErr with the non-integers
    // and ListF with the descriptions.
    W.DiagnosticsReport();

    EXPECT_EQ(W.ListTN, QStringList({"7", "5", "5", "7"}));
    EXPECT_EQ(W.ListErr, QStringList{"x"});
    ASSERT_EQ(W.ListF.size(), 4);
    EXPECT_EQ(W.ListF.at(1), "Буров Иван Петрович (Склад), код карты 2 (2 hex)");
    // ChList returns the first index of a text in ListTN. "05" is not found because the list holds
    // "5", and "8" was never read.
    EXPECT_EQ(W.ChList("7"), 0);
    EXPECT_EQ(W.ChList("5"), 1);
    EXPECT_EQ(W.ChList("05"), -1);
    EXPECT_EQ(W.ChList("8"), -1);

    // The data set is closed with the statement of the card-code check, the bar full.
    EXPECT_FALSE(W.QAllCli->Active());
    // After the run QAllCli is closed and still holds the statement of check 2, which runs last.
    EXPECT_EQ(W.QAllCli->SQL, QStringList({"select N, F_NAME, S_NAME, M_NAME, DEPAR, NUMBER_, CODE, NUM_KD",
                                           "from CLITAB", "order by CODE"}));
    // Maximum and value both equal the row count, 5.
    EXPECT_EQ(W.PBar1->maximum(), 5);
    EXPECT_EQ(W.PBar1->value(), 5);

    // The next run starts from empty lists.
    Db.ClearCards();
    W.DiagnosticsReport();
    EXPECT_TRUE(W.ListTN.isEmpty());
    EXPECT_TRUE(W.ListF.isEmpty());
    EXPECT_TRUE(W.ListErr.isEmpty());
    EXPECT_EQ(W.ChList("7"), -1);
}

TEST_F(Diagnostics, ReportIsShownInTheErrorListWindowWithTheBarFull)
{
    Db.Insert({"007", "Азов", 5, "5"});
    Db.Insert({"7", "Буров", 6, "6"});
    QStringList shownLines;
    QWidget* owner = nullptr;
    int barWhileShown = -1;
    // The report text, the window's parent and the bar are captured while the window is shown.
    EXPECT_TRUE(RunDiagnostics([&](TFErrList& window) {
        shownLines = window.REList->toPlainText().split(QLatin1Char('\n'));
        owner = window.parentWidget();
        barWhileShown = W.PBar1->value();
    }));

    EXPECT_EQ(shownLines, Report({"Табельный номер: 7", "    Азов Иван Петрович (Склад), код карты 5 (5 hex)",
                                  "    Буров Иван Петрович (Склад), код карты 6 (6 hex)"},
                                 {kNoCodeDuplicates}));
    EXPECT_EQ(owner, &W);
    // The bar is full at the row count, 2, while the report is shown and back at zero once it
    // closes.
    EXPECT_EQ(barWhileShown, 2);
    EXPECT_EQ(W.PBar1->value(), 0);
    // FErrList is cleared again once the window has closed.
    EXPECT_EQ(FErrList, nullptr);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(Diagnostics, SavedReportProposesItsHeadingAsFileName)
{
    // The proposed name is the report's first line plus .txt, in the program folder.
    const QString expected = QCoreApplication::applicationDirPath() +
                             QStringLiteral("/Результаты проверки на дублирование табельных номеров.txt");
    QFile::remove(expected);
    QString proposal;
    EXPECT_TRUE(RunDiagnostics([&](TFErrList& window) {
        // The file dialog is modal, so it is answered from a second zero-delay timer queued before
        // the click.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            proposal = dialog->selectedFiles().value(0);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog hides it
        });
        window.BBSave->click();
    }));

    EXPECT_EQ(proposal, expected);
    EXPECT_TRUE(QFile::exists(expected));
    EXPECT_EQ(FErrList, nullptr);  // saving closed the window
    QFile::remove(expected);
}

TEST_F(Diagnostics, DatabaseErrorShowsItsTextAndNoReportAndTheBarStays)
{
    // Without the table the first query fails.
    Db.Execute(QStringLiteral("drop table CLITAB"));
    W.PBar1->setMaximum(50);
    W.PBar1->setValue(17);

    // No report window opens; a single standard error box names the table, and the bar keeps its
    // earlier value.
    EXPECT_FALSE(RunDiagnostics());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("clitab"), Qt::CaseInsensitive)) << Boxes[0].Text.toStdString();
    EXPECT_EQ(W.PBar1->value(), 17);
}

TEST_F(Diagnostics, ErrorInTheCardCodeCheckKeepsTheWorkListsAndShowsNoReport)
{
    // CODE of a row of type 0 cannot be computed: check 1 (types 1 and 4) reads well, check 2 fails.
    Db.Insert({"7", "Азов", 5, "5"});
    Db.Insert({"07", "Буров", 6, "6"});
    Db.Insert({"12a", "Ветров", 7, "7"});
    // The view divides CODE by CLI_KIND, so only this type 0 row fails, and only when check 2
    // reads all types.
    Db.Insert({"8", "Громов", 8, "8", 0});
    Db.Execute(QStringLiteral("alter table CLITAB rename to CLITAB_ROWS"));
    Db.Execute(QStringLiteral("create view CLITAB as select N, F_NAME, S_NAME, M_NAME, DEPAR, NUMBER_, "
                              "CODE / CLI_KIND as CODE, NUM_KD, CLI_KIND from CLITAB_ROWS"));

    EXPECT_FALSE(RunDiagnostics());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_TRUE(Boxes[0].Text.contains(QStringLiteral("division by zero"))) << Boxes[0].Text.toStdString();
    // Check 1 results stay: 7 and 07 both read as 7, 12a is listed as not an integer, and ListF
    // holds the two descriptions.
    EXPECT_EQ(W.ListTN, QStringList({"7", "7"}));
    EXPECT_EQ(W.ListErr, QStringList{"12a"});
    ASSERT_EQ(W.ListF.size(), 2);
    EXPECT_EQ(W.ListF.at(0), "Буров Иван Петрович (Склад), код карты 6 (6 hex)");
    EXPECT_EQ(W.ListF.at(1), "Азов Иван Петрович (Склад), код карты 5 (5 hex)");
}

TEST_F(Diagnostics, DescriptionsStayThoseOfTheRun)
{
    Db.Insert({"007", "Азов", 1, "1"});
    Db.Insert({"x", "Дронов", 5, "5"});
    // A code beyond 32 bits keeps its full decimal and hex in the description, and the
    // department's trailing blanks are trimmed.
    Db.Insert({"7", "Громов", 4294967295LL, "FFFFFFFF", 1, "Пётр", "Ильич", "Цех 2  "});
    // The NULL-number holder and the non-integer "x" are left out of ListF.
    Db.Insert({std::nullopt, "Ветров", 3, "3"});
    W.DiagnosticsReport();

    // The data and the data set change after the run; the list describes the holders as they were.
    Db.Execute(QStringLiteral("update CLITAB set F_NAME = 'Иной', DEPAR = 'Иной'"));
    W.QAllCli->Open();
    W.QAllCli->Close();
    QStringList descriptions;
    for (int i = 0; i < W.ListF.size(); ++i)
        descriptions << W.ListF.at(i);
    EXPECT_EQ(descriptions, QStringList({"Азов Иван Петрович (Склад), код карты 1 (1 hex)",
                                         "Громов Пётр Ильич (Цех 2), код карты 4294967295 (FFFFFFFF hex)"}));
}

}  // namespace
