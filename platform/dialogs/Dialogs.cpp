/*
 * Shows the program's modal boxes and adjusts window geometry. MessageDlg, ShowMessage and
 * ShowException each build a DialogRecord and pass it to Show. When a hook is installed, Show
 * hands the record to it instead of the user. Otherwise it builds a plain-text QMessageBox with
 * the requested buttons and maps the button pressed back to a TModalResult.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace {

DialogHook& Hook()
{
    // A function-local static is built on first use, so SetDialogHook works whenever it is called.
    static DialogHook hook;
    return hook;
}

QString TitleOf(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QStringLiteral("Warning");
    case mtError: return QStringLiteral("Error");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Confirm");
    case mtCustom: break;
    }
    // mtCustom gets the program's name as its title.
    return QCoreApplication::applicationName();
}

QMessageBox::Icon IconOf(TMsgDlgType kind)
{
    switch (kind) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    case mtCustom: break;
    }
    return QMessageBox::NoIcon;
}

int Show(const DialogRecord& record)
{
    if (Hook())
        return Hook()(record);

    QMessageBox box(IconOf(record.Kind), record.Caption, record.Text, QMessageBox::NoButton,
                    QApplication::activeWindow());
    // Texts come from the databases and the network too: a name such as "<b>...</b>" is shown as
    // it stands, never read as markup (which could also make the box load an image).
    box.setTextFormat(Qt::PlainText);
    struct ButtonOf { TMsgDlgBtn Flag; QMessageBox::StandardButton Button; int Result; };
    // The table's order fixes the order in which the buttons are added: Yes, No, OK, Cancel.
    const ButtonOf buttons[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
    };
    for (const auto& b : buttons)
        if (record.Buttons & b.Flag)
            box.addButton(b.Button);
    const auto pressed = static_cast<QMessageBox::StandardButton>(box.exec());
    for (const auto& b : buttons)
        if (b.Button == pressed)
            return b.Result;
    // Any result not in the table counts as mrCancel.
    return mrCancel;
}

} // namespace

void SetDialogHook(DialogHook hook) { Hook() = std::move(hook); }

int MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons)
{
    return Show({TDialogSource::MessageDlg, kind, TitleOf(kind), text, buttons});
}

void ShowMessage(const QString& text)
{
    Show({TDialogSource::PlainMessage, mtCustom, QCoreApplication::applicationName(), text, mbOK});
}

void ShowException(const std::exception& e)
{
    Show({TDialogSource::StandardErrorBox, mtError, QCoreApplication::applicationName(), ExceptionText(e), mbOK});
}

void CenterOnScreen(QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void FitLabelBeforeField(QLabel& label, int minLeft, int fieldLeft)
{
    constexpr int gap = 4;
    label.adjustSize();
    // Example: a label whose right edge is 89 stays put before a field at 100, because 89 + 4 = 93
    // < 100.
    if (label.geometry().right() + gap < fieldLeft)
        return;
    // Example: with fieldLeft 100 and a width of 120, 100 - 4 - 120 = -24, so the label starts at
    // minLeft and ends 4 px before the field.
    const int left = qMax(minLeft, fieldLeft - gap - label.width());
    const int lineHeight = label.height();
    label.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label.setWordWrap(true);
    // The label becomes two lines high plus 2 and moves up by half a line plus 1, so the wrapped
    // text stays centred on its old line.
    label.setGeometry(left, label.y() - lineHeight / 2 - 1, fieldLeft - gap - left, lineHeight * 2 + 2);
}
