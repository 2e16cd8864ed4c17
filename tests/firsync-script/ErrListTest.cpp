/*
 * Tests the error-list window TFErrList on its own: its look, how report lines are shown, saving
 * through a file dialog, and printing through a replaceable printer factory. Each test gets a new
 * window that FErrList points at, a temporary folder for files, and a dialog hook that records
 * message boxes and answers OK. TearDown destroys the window before it resets the hook and the
 * printer factory. Save drives the modal file dialog through ModalAnswer, records what the dialog
 * offered, then types a name and accepts or cancels.
 */
#include "Cp1251.h"
#include "Dialogs.h"
#include "ErrList.h"
#include "ModalAnswer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

// What the save dialog offered when it appeared.
struct SaveDialogSeen {
    bool Shown = false;
    QString Proposed;
    QString DefaultSuffix;
    QStringList NameFilters;
    bool ConfirmsOverwrite = true;
};

class ErrListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every file a test writes goes into this folder; if the folder cannot be created, the
        // test stops.
        ASSERT_TRUE(FDir.isValid());
        SetDialogHook([this](const DialogRecord& record) {
            FBoxes.push_back(record);
            return int(mrOk);
        });
        FWindow = std::make_unique<TFErrList>();
        // FErrList points at the window for the window's lifetime.
        FErrList = FWindow.get();
    }
    void TearDown() override
    {
        // The window is destroyed first, while the hook and the factory it may use are still set.
        FWindow.reset();
        SetDialogHook({});
        TFErrList::SetPrinterFactory({});
    }

    void ShowReport(const QStringList& lines)
    {
        for (const QString& line : lines)
            FWindow->AddLine(line);
        FWindow->show();
        // Events are processed so the shown window is laid out before its lines are read.
        QCoreApplication::processEvents();
    }

    // Presses "Сохранить", records what the save dialog offers, then types `name` into it and
    // confirms (an empty name cancels).
    SaveDialogSeen Save(const QString& name)
    {
        SaveDialogSeen seen;
        // ModalAnswer calls the lambda with the dialog once it opens; its Shown flag says whether
        // the dialog appeared at all.
        ModalAnswer<QFileDialog> answer([&seen, name](QFileDialog* dialog) {
            seen.Proposed = dialog->selectedFiles().value(0);
            seen.DefaultSuffix = dialog->defaultSuffix();
            seen.NameFilters = dialog->nameFilters();
            // The option is stored inverted, as whether the dialog would ask before replacing a
            // file.
            seen.ConfirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            if (name.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(name);
            QMetaObject::invokeMethod(dialog, "accept");  // the button press, protected in the class
        });
        FWindow->BBSave->click();
        seen.Shown = answer.Shown;
        return seen;
    }

    QString PathOf(const QString& name) const { return FDir.filePath(name); }

    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    std::vector<DialogRecord> FBoxes;
    std::unique_ptr<TFErrList> FWindow;
};

TEST_F(ErrListTest, WindowLooksAsTheReportNeeds)
{
    EXPECT_EQ(FWindow->windowTitle(), QStringLiteral("Список ошибок"));
    // The fixed size and the bold 9-point monospace font set how far report lines wrap.
    EXPECT_EQ(FWindow->size(), QSize(710, 510));
    EXPECT_FALSE(FWindow->isVisible());
    EXPECT_TRUE(FWindow->REList->toPlainText().isEmpty());
    EXPECT_FALSE(FWindow->REList->isReadOnly());
    EXPECT_EQ(FWindow->REList->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(FWindow->REList->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    const QFont font = FWindow->REList->font();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(font.pointSize(), 9);
    EXPECT_EQ(font.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(FWindow->BBPrint->text(), QStringLiteral("Печать"));
    EXPECT_EQ(FWindow->BBSave->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(FWindow->BBClose->text(), QStringLiteral("Выход"));
}

TEST_F(ErrListTest, ReportLinesKeepLeadingEmptyLine)
{
    // Empty lines at the start and between lines must survive.
    ShowReport({QString(), QStringLiteral("Заголовок"), QString(), QStringLiteral(";")});
    EXPECT_EQ(FWindow->ShownLines(),
              QStringList({QString(), QStringLiteral("Заголовок"), QString(), QStringLiteral(";")}));
}

// Report lines carry names from the access-control data: markup in them is shown and saved as it
// stands, never read as formatting or as an image to load.
TEST_F(ErrListTest, MarkupInTheReportIsShownAsItStands)
{
    const QStringList report{QStringLiteral("0012 <b>Иванов</b> Иван"), QStringLiteral("<img src=\"file:///etc/hostname\">"),
                             QStringLiteral("<html><h1>&lt;x&gt;</h1></html>")};
    ShowReport(report);
    EXPECT_EQ(FWindow->ShownLines(), report);
    QStringList shown;
    // Each fragment is checked for image and anchor formats, so no markup was parsed into
    // formatting.
    for (QTextBlock block = FWindow->REList->document()->begin(); block.isValid(); block = block.next()) {
        QString line;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            EXPECT_FALSE(it.fragment().charFormat().isImageFormat()) << it.fragment().text().toStdString();
            EXPECT_FALSE(it.fragment().charFormat().isAnchor()) << it.fragment().text().toStdString();
            line += it.fragment().text();
        }
        shown << line;
    }
    EXPECT_EQ(shown, report);
    Save(PathOf(QStringLiteral("markup.txt")));
    // The saved file holds the markup unchanged, in Windows-1251, with every line ending in CRLF.
    EXPECT_EQ(Contents(PathOf(QStringLiteral("markup.txt"))), ToCp1251(report.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

TEST_F(ErrListTest, SaveProposesFirstLineInProgramFolder)
{
    struct Case {
        QStringList Report;
        QString ProposedName;
    };
    // An empty first line proposes just ".txt"; otherwise the first line becomes the file name.
    const Case cases[] = {
        {{QString(), QStringLiteral("Команды не выполнившиеся в базе УРВ")}, QStringLiteral(".txt")},
        {{QStringLiteral("Результаты проверки на дублирование табельных номеров"), QStringLiteral("1")},
         QStringLiteral("Результаты проверки на дублирование табельных номеров.txt")},
    };
    for (const Case& c : cases) {
        FWindow = std::make_unique<TFErrList>();
        ShowReport(c.Report);
        // An empty name cancels the dialog, which still closes the window with mrCancel.
        const SaveDialogSeen seen = Save(QString());
        ASSERT_TRUE(seen.Shown);
        EXPECT_EQ(seen.Proposed, QCoreApplication::applicationDirPath() + QLatin1Char('/') + c.ProposedName);
        EXPECT_EQ(seen.DefaultSuffix, QStringLiteral("txt"));
        EXPECT_EQ(seen.NameFilters, QStringList(QStringLiteral("Текстовые файлы (*.txt)")));
        EXPECT_FALSE(seen.ConfirmsOverwrite);
        EXPECT_FALSE(FWindow->isVisible()) << "a cancelled save closes the window too";
        EXPECT_EQ(FWindow->result(), int(mrCancel));
    }
    // The cancelled saves wrote nothing.
    EXPECT_TRUE(QDir(FDir.path()).isEmpty());
}

TEST_F(ErrListTest, SavedFileIsWindows1251WithCrLf)
{
    ShowReport({QString(), QStringLiteral("Команды не выполнившиеся в базе УРВ"), QStringLiteral("create index X on Y (Z)"),
                QStringLiteral(";")});
    const SaveDialogSeen seen = Save(PathOf(QStringLiteral("report.txt")));
    ASSERT_TRUE(seen.Shown);
    EXPECT_FALSE(FWindow->isVisible());
    // The leading empty line gives a CRLF first, and the last line also ends with CRLF.
    const QByteArray expected = "\r\n" + ToCp1251(QStringLiteral("Команды не выполнившиеся в базе УРВ"))
                                + "\r\ncreate index X on Y (Z)\r\n;\r\n";
    const QByteArray written = Contents(PathOf(QStringLiteral("report.txt")));
    EXPECT_EQ(written, expected);
    // One byte per Cyrillic letter: "Команды" is 7 bytes, no byte-order mark in front.
    EXPECT_EQ(written.mid(2, 7), QByteArray("\xCA\xEE\xEC\xE0\xED\xE4\xFB"));
    EXPECT_TRUE(FBoxes.empty());
}

TEST_F(ErrListTest, ChosenNameGetsTxtOnlyWithoutExtension)
{
    struct Case {
        QString Typed;
        QString Written;
    };
    // .txt is added only when the typed name has no extension.
    const Case cases[] = {
        {QStringLiteral("plain"), QStringLiteral("plain.txt")},
        {QStringLiteral("report.log"), QStringLiteral("report.log")},
        {QStringLiteral("notes.txt"), QStringLiteral("notes.txt")},
    };
    for (const Case& c : cases) {
        FWindow = std::make_unique<TFErrList>();
        ShowReport({QStringLiteral("строка")});
        Save(PathOf(c.Typed));
        EXPECT_EQ(Contents(PathOf(c.Written)), ToCp1251(QStringLiteral("строка")) + "\r\n") << c.Typed.toStdString();
    }
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("plain"))));
}

TEST_F(ErrListTest, ExistingFileIsReplacedWithoutQuestion)
{
    const QString path = PathOf(QStringLiteral("old.txt"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is longer than the new text, which shows the file is replaced rather than
        // written over from its start.
        old.write(QByteArray(5000, 'z'));
    }
    ShowReport({QStringLiteral("new")});
    Save(path);
    EXPECT_EQ(Contents(path), QByteArray("new\r\n"));
    EXPECT_TRUE(FBoxes.empty());
}

TEST_F(ErrListTest, EditedTextIsSavedAsChanged)
{
    ShowReport({QStringLiteral("first"), QStringLiteral("second")});
    // The view is editable, and the save writes its current text, not the lines first added.
    FWindow->REList->setPlainText(QStringLiteral("changed\nby the user"));
    Save(PathOf(QStringLiteral("edited.txt")));
    EXPECT_EQ(Contents(PathOf(QStringLiteral("edited.txt"))), QByteArray("changed\r\nby the user\r\n"));
}

TEST_F(ErrListTest, EmptiedViewSavesNothingAndCloses)
{
    ShowReport({QStringLiteral("something")});
    FWindow->REList->clear();
    // With no text no dialog appears, the window closes and no file is made.
    const SaveDialogSeen seen = Save(PathOf(QStringLiteral("never.txt")));
    EXPECT_FALSE(seen.Shown);
    EXPECT_FALSE(FWindow->isVisible());
    EXPECT_TRUE(QDir(FDir.path()).isEmpty());
}

TEST_F(ErrListTest, LongLineIsSavedAsTheViewWrapsIt)
{
    QStringList words;
    // 60 words give a line wider than the view, so it wraps.
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("слово%1").arg(i);
    const QString longLine = words.join(QLatin1Char(' '));
    ShowReport({QStringLiteral("head"), longLine});
    const QStringList shown = FWindow->ShownLines();
    ASSERT_GT(shown.size(), 2) << "the line is wider than the view";
    // Joined without separators, the wrapped pieces give back the original line, so no character
    // is lost at a break.
    EXPECT_EQ(shown.mid(1).join(QString()), longLine);

    Save(PathOf(QStringLiteral("wrapped.txt")));
    // The file holds the lines as the view wraps them, each ending with CRLF.
    EXPECT_EQ(Contents(PathOf(QStringLiteral("wrapped.txt"))), ToCp1251(shown.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

TEST_F(ErrListTest, WriteFailureShowsErrorAndCloses)
{
    ShowReport({QStringLiteral("x")});
    // The folder does not exist, so the write fails and the error box names the path.
    Save(PathOf(QStringLiteral("missing-folder/report.txt")));
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_TRUE(FBoxes[0].Text.contains(QStringLiteral("missing-folder/report.txt")));
    EXPECT_FALSE(FWindow->isVisible());
}

TEST_F(ErrListTest, CloseButtonClosesWindow)
{
    ShowReport({QStringLiteral("x")});
    FWindow->BBClose->click();
    EXPECT_FALSE(FWindow->isVisible());
    EXPECT_EQ(FWindow->result(), int(mrCancel));
}

// Printing goes through the same code as on a real printer, only to a PDF file.
TEST_F(ErrListTest, PrintsOneDocumentNamedErrorListAndStaysOpen)
{
    const QString pdf = PathOf(QStringLiteral("print.pdf"));
    int printers = 0;
    // The factory counts its calls and sends output to a PDF file in the temporary folder.
    TFErrList::SetPrinterFactory([&] {
        ++printers;
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    QStringList report;
    for (int i = 0; i < 150; ++i)
        report << QStringLiteral("строка отчёта %1").arg(i);
    ShowReport(report);

    FWindow->BBPrint->click();
    EXPECT_TRUE(FBoxes.empty());
    EXPECT_TRUE(FWindow->isVisible());
    EXPECT_EQ(printers, 1);
    const QByteArray document = Contents(pdf);
    ASSERT_TRUE(document.startsWith("%PDF"));
    // A single end-of-file marker shows each print makes one document.
    EXPECT_EQ(document.count("%%EOF"), 1);
    // The negative lookahead skips the /Type /Pages tree node, so only page objects are counted.
    const QRegularExpression page(QStringLiteral("/Type /Page(?!s)"));
    EXPECT_GT(QString::fromLatin1(document).count(page), 1) << "150 lines need more than one page";
    // The document's title, as the PDF's information dictionary holds it (UTF-16 with a byte-order mark).
    QByteArray title("/Title (\xFE\xFF");
    for (QChar c : QStringLiteral("Error list"))
        title += QByteArray(1, char(c.unicode() >> 8)) + QByteArray(1, char(c.unicode() & 0xFF));
    EXPECT_TRUE(document.contains(title + ')'));

    // Still open: it can print again and then close.
    FWindow->BBPrint->click();
    EXPECT_EQ(printers, 2);
    EXPECT_TRUE(FWindow->isVisible());
    FWindow->BBClose->click();
    EXPECT_FALSE(FWindow->isVisible());
}

TEST_F(ErrListTest, PrintFailureShowsErrorAndStaysOpen)
{
    struct Case {
        const char* Name;
        TFErrList::PrinterFactory Factory;
    };
    const QString unwritable = PathOf(QStringLiteral("no-folder/print.pdf"));
    // A factory that throws and a printer writing into a missing folder must each give one error
    // box and leave the window open.
    const Case cases[] = {
        {"no printer", [] () -> std::unique_ptr<QPrinter> {
             throw Exception(QStringLiteral("There is no default printer currently selected"));
         }},
        {"printer that cannot start", [unwritable] {
             auto printer = std::make_unique<QPrinter>();
             printer->setOutputFormat(QPrinter::PdfFormat);
             printer->setOutputFileName(unwritable);
             return printer;
         }},
    };
    ShowReport({QStringLiteral("x")});
    for (const Case& c : cases) {
        FBoxes.clear();
        TFErrList::SetPrinterFactory(c.Factory);
        FWindow->BBPrint->click();
        ASSERT_EQ(FBoxes.size(), 1u) << c.Name;
        EXPECT_EQ(FBoxes[0].Source, TDialogSource::StandardErrorBox) << c.Name;
        EXPECT_TRUE(FWindow->isVisible()) << c.Name;
    }
}

TEST_F(ErrListTest, DefaultPrinterMissingIsReported)
{
    // With no factory set the window uses the default printer, so the test runs only where none
    // exists and expects its message unchanged.
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a default printer";
    ShowReport({QStringLiteral("x")});
    FWindow->BBPrint->click();
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].Text, QStringLiteral("There is no default printer currently selected"));
    EXPECT_TRUE(FWindow->isVisible());
}

} // namespace
