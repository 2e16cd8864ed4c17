#pragma once

#include "Exception.h"

#include <QString>
#include <functional>

class QLabel;

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum TMsgDlgBtn { mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8 };
using TMsgDlgButtons = int;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// Which of the three kinds of box was shown.
enum class TDialogSource { MessageDlg, PlainMessage, StandardErrorBox };

struct DialogRecord {
    TDialogSource Source;
    TMsgDlgType Kind;  // mtCustom for a plain message
    QString Caption;
    QString Text;
    TMsgDlgButtons Buttons;
};

// Tests install a hook that sees every box instead of the user and returns the button pressed
// (a TModalResult). An empty hook restores the real boxes.
using DialogHook = std::function<int(const DialogRecord&)>;
void SetDialogHook(DialogHook hook);

// A modal box with the kind's fixed English title ("Error", "Warning", "Information", "Confirm")
// and icon; returns the TModalResult of the button pressed.
int MessageDlg(const QString& text, TMsgDlgType kind, TMsgDlgButtons buttons);

// A plain box without icon, the program's title as caption and one OK button.
void ShowMessage(const QString& text);

// The application's standard error box: the exception's text, the error icon, one OK button.
void ShowException(const std::exception& e);

// Runs a handler so that no exception ever leaves it: the silent abort is swallowed, anything
// else is shown in the standard error box and the program goes on.
template <class Handler>
void Guarded(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    } catch (...) {
        ShowException(Exception(UnknownErrorText()));
    }
}

// Places a window in the middle of the screen it is on (the forms that open "screen centred").
void CenterOnScreen(QWidget& window);

// A label placed left of its field at a fixed position: where the font is wider than the one the
// layout was made for, it is moved left (not beyond minLeft) to end right before the field, and wraps
// rather than running under the field.
void FitLabelBeforeField(QLabel& label, int minLeft, int fieldLeft);
