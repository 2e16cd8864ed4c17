/*
 * Shows a report in an editable plain-text view and lets the user print it, save it or close it.
 * AddLines puts each batch in with one insertion, and FReportStarted records whether a line break
 * must come before the next batch. Saving reads the lines back as the view wraps them
 * (ShownLines), proposes a file named after the first line in the executable's folder, and writes
 * Windows-1251 text with CR LF endings. Printing goes through a printer factory shared by all
 * windows, which falls back to the system default printer. Failures are raised as Exception from
 * handlers that run inside Guarded.
 */
#include "ErrList.h"

#include "Cp1251.h"
#include "Dialogs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

TFErrList* FErrList = nullptr;

namespace {

// Raises when the system has no default printer; otherwise prints at the printer's high
// resolution.
std::unique_ptr<QPrinter> DefaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw Exception(QStringLiteral("There is no default printer currently selected"));
    return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

// A function-local static, so every window shares one factory, made on first use. It starts empty,
// which means DefaultPrinter.
TFErrList::PrinterFactory& CurrentPrinterFactory()
{
    static TFErrList::PrinterFactory factory;
    return factory;
}

QFont ReportFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);  // a fixed-pitch face where Courier New is not installed
    font.setPointSize(9);
    font.setBold(true);
    return font;
}

// Writes the lines, each followed by CR LF, as Windows-1251 text; an existing file is replaced.
void WriteReportFile(const QString& fileName, const QStringList& lines)
{
    QFile file(fileName);
    // Truncate makes a shorter report replace a longer old file without leaving its tail behind.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    for (const QString& line : lines) {
        const QByteArray bytes = ToCp1251(line) + "\r\n";
        // A write that stores fewer bytes than given counts as an I/O error, just as a refused
        // write does.
        if (file.write(bytes) != bytes.size())
            throw Exception(QStringLiteral("I/O error: %1").arg(file.errorString()));
    }
    // Flushing here makes a buffered write error raise now rather than go unnoticed when the file
    // closes.
    if (!file.flush())
        throw Exception(QStringLiteral("I/O error: %1").arg(file.errorString()));
}

} // namespace

TFErrList::TFErrList(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Список ошибок"));
    resize(710, 510);

    REList = new QPlainTextEdit(this);
    REList->setFont(ReportFont());
    REList->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    REList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    REList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    BBPrint = new QPushButton(QStringLiteral("Печать"), this);
    BBSave = new QPushButton(QStringLiteral("Сохранить"), this);
    BBClose = new QPushButton(QStringLiteral("Выход"), this);
    // No button becomes the dialog's default, so Enter never presses one.
    for (QPushButton* button : {BBPrint, BBSave, BBClose})
        button->setAutoDefault(false);

    auto* buttonBar = new QHBoxLayout;
    buttonBar->addWidget(BBPrint);
    buttonBar->addWidget(BBSave);
    buttonBar->addStretch();
    buttonBar->addWidget(BBClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(REList);
    layout->addLayout(buttonBar);

    connect(BBPrint, &QPushButton::clicked, this, [this] { Guarded([this] { BBPrintClick(); }); });
    // Save and Exit carry the modal result mrCancel: the window closes once their handler returns,
    // also when it ended with an error.
    connect(BBSave, &QPushButton::clicked, this, [this] {
        setResult(mrCancel);
        Guarded([this] { BBSaveClick(); });
        done(mrCancel);
    });
    connect(BBClose, &QPushButton::clicked, this, [this] { Guarded([this] { BBCloseClick(); }); });
}

TFErrList::~TFErrList()
{
    // Clears the global only if it still points at this window, so a newer window's pointer is
    // kept.
    if (FErrList == this)
        FErrList = nullptr;
}

void TFErrList::showEvent(QShowEvent* event)
{
    // Centres on the available area of the dialog's own screen, before the base class shows it.
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TFErrList::AddLine(const QString& line) { AddLines({line}); }

void TFErrList::AddLines(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    // One insertion for all the lines: a report of hundreds of thousands of lines goes in at once.
    // The view's empty document already holds one empty line, which the first report line fills.
    QTextCursor cursor(REList->document());
    cursor.movePosition(QTextCursor::End);
    // For example, the first batch of three lines fills the document's one empty line. A second
    // batch first adds a line break, so it starts on a new line instead of continuing the last
    // one.
    if (FReportStarted)
        cursor.insertBlock();
    // insertText turns each '\n' into a new block, so every report line becomes its own block.
    cursor.insertText(lines.join(QLatin1Char('\n')));
    FReportStarted = true;
}

QStringList TFErrList::ShownLines() const
{
    QStringList lines;
    QTextDocument* document = REList->document();
    if (document->isEmpty())
        return lines;
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document->documentLayout());
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // The view lays out only what it has shown. Forcing the layout here gives every block its
        // wrapped lines at the current width.
        layout->ensureBlockLayout(block);
        const QString text = block.text();
        const QTextLayout* blockLayout = block.layout();
        // A block without layout lines still counts as one line, its whole text.
        if (blockLayout->lineCount() == 0) {
            lines << text;
            continue;
        }
        for (int i = 0; i < blockLayout->lineCount(); ++i) {
            const QTextLine line = blockLayout->lineAt(i);
            // A block that wraps into lines of 80 and 70 characters gives two strings of 80 and
            // 70.
            lines << text.mid(line.textStart(), line.textLength());
        }
    }
    return lines;
}

void TFErrList::SetPrinterFactory(PrinterFactory factory) { CurrentPrinterFactory() = std::move(factory); }

void TFErrList::BBPrintClick()
{
    const PrinterFactory& factory = CurrentPrinterFactory();
    std::unique_ptr<QPrinter> printer = factory ? factory() : DefaultPrinter();
    printer->setDocName(QStringLiteral("Error list"));
    REList->print(printer.get());
    // print() signals nothing itself; an error state on the printer afterwards is raised as a
    // failure.
    if (printer->printerState() == QPrinter::Error)
        throw Exception(QStringLiteral("Printing failed"));
}

void TFErrList::BBSaveClick()
{
    const QStringList lines = ShownLines();
    // With an empty report no file dialog is shown, but Save's handler still closes the window.
    if (lines.isEmpty())
        return;
    // For example, a diagnostics report proposes "Результаты проверки на дублирование табельных
    // номеров.txt" in the executable's folder.
    const QString proposal = QCoreApplication::applicationDirPath() + QLatin1Char('/') + lines.first()
                             + QStringLiteral(".txt");
    const QString fileName = AskSaveFileName(proposal);
    if (fileName.isEmpty())
        return;
    WriteReportFile(fileName, lines);
}

void TFErrList::BBCloseClick() { done(mrCancel); }

QString TFErrList::AskSaveFileName(const QString& proposal)
{
    QFileDialog dialog(this);
    dialog.setObjectName(QStringLiteral("SaveDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An existing file is replaced without asking, and Qt's own dialog is used rather than the
    // platform's.
    dialog.setOptions(QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("Текстовые файлы (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setSizeGripEnabled(true);
    dialog.selectFile(proposal);
    // Cancelling gives an empty name, which BBSaveClick takes as "do not save".
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.first();
}
