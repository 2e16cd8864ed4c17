#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPrinter;
class QPushButton;

// Shows a report that another job of the program put together (failed script statements,
// diagnostics findings) and lets the user print it, save it as a text file or close it.
// Callers create it hidden, add the report line by line, show it modally and free it.
class TFErrList : public QDialog {
    Q_OBJECT
public:
    explicit TFErrList(QWidget* owner = nullptr);
    ~TFErrList() override;

    QPlainTextEdit* REList;  // the report; editable, so the user may change it before printing or saving
    QPushButton* BBPrint;
    QPushButton* BBSave;
    QPushButton* BBClose;

    // Appends one report line; an empty text gives an empty line.
    void AddLine(const QString& line);
    void AddLines(const QStringList& lines);

    // The report as the view shows it: a line wider than the view counts as the lines it wraps into.
    // An empty view has no lines.
    QStringList ShownLines() const;

    void BBPrintClick();
    void BBSaveClick();
    void BBCloseClick();

    // Makes the printer that BBPrintClick prints on: the default printer, unless another factory is
    // set (an empty factory restores the default). A factory raises when there is no printer.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    static void SetPrinterFactory(PrinterFactory factory);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString AskSaveFileName(const QString& proposal);
    bool FReportStarted = false;
};

// The report window while it exists.
extern TFErrList* FErrList;
