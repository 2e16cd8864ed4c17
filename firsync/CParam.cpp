#include "CParam.h"

#include "Cp1251.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "SVardo.h"
#include "Scrambler.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

TFCParam* FCParam = nullptr;

namespace {

QLabel* NewFieldLabel(QWidget* parent, const QString& caption, int top)
{
    auto* label = new QLabel(caption, parent);
    label->setGeometry(8, top, 120, 21);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* NewEdit(QWidget* parent, int top)
{
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(136, top, 273, 21);
    return edit;
}

QPushButton* NewButton(QWidget* parent, const QString& caption, QStyle::StandardPixmap image, const QRect& geometry)
{
    auto* button = new QPushButton(parent->style()->standardIcon(image), caption, parent);
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

// The settings file holds one line of Windows-1251 text per value: a line break (a line copied
// whole from a text file carries one) would be refused by the file half-way through the writes,
// and a character outside the code page would be stored as "?", the retry failing without saying
// why. Such a value is refused before anything is written, naming its field and the character
// (not a character of a hidden field: that would show part of the password), and the field gets
// the focus for the correction.
bool RefusedAsUnstorable(const QLabel& label, QLineEdit& edit)
{
    const QString text = edit.text();
    QString what;
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
        what = QStringLiteral("перевод строки");
    } else {
        const QString outside = CharacterOutsideCp1251(text);
        if (outside.isEmpty())
            return false;
        const QString character = edit.echoMode() == QLineEdit::Normal ? QStringLiteral(" \"%1\"").arg(outside) : QString();
        what = QStringLiteral("символ%1, которого нет в кодировке Windows-1251").arg(character);
    }
    MessageDlg(QStringLiteral("В поле \"%1\" есть %2: такое значение не может быть сохранено. Исправьте его.")
                   .arg(label.text(), what),
               mtError, mbOK);
    edit.setFocus();
    return true;
}

} // namespace

TFCParam::TFCParam(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Параметры соединения с БД"));
    QFont boldFont = font();
    boldFont.setBold(true);
    setFont(boldFont);
    resize(457, 258);

    LError = new QLabel(this);
    LError->setGeometry(8, 8, 441, 40);
    LError->setWordWrap(true);
    LError->setStyleSheet(QStringLiteral("color: red"));

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Panel1->setGeometry(8, 56, 441, 129);
    LBD = NewFieldLabel(Panel1, QStringLiteral("База данных"), 20);
    Label3 = NewFieldLabel(Panel1, QStringLiteral("Пользователь"), 54);
    Label4 = NewFieldLabel(Panel1, QStringLiteral("Пароль"), 88);
    EBase = NewEdit(Panel1, 20);
    EUser = NewEdit(Panel1, 54);
    EPass = NewEdit(Panel1, 88);
    EPass->setEchoMode(QLineEdit::Password);
    // One "*" per character, as the users know it, rather than the style's own mask.
    EPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));

    BBOK = NewButton(this, QStringLiteral("Выполнить"), QStyle::SP_DialogApplyButton, {8, 200, 120, 28});
    BBClose = NewButton(this, QStringLiteral("Выход"), QStyle::SP_DialogCloseButton, {329, 200, 120, 28});
    connect(BBOK, &QPushButton::clicked, this, [this] { Guarded([this] { BBOKClick(); }); });
    connect(BBClose, &QPushButton::clicked, this, [this] { done(mrCancel); });

    CenterOnScreen(*this);
}

// Written as typed, before the retry reads them back; they stay whether the retry succeeds or not.
// A failed write leaves the dialog open (the guard shows "Unable to write to ..."), and so does a
// value the settings file cannot hold, before anything is written.
void TFCParam::BBOKClick()
{
    if (RefusedAsUnstorable(*LBD, *EBase) || RefusedAsUnstorable(*Label3, *EUser)
        || RefusedAsUnstorable(*Label4, *EPass))
        return;
    IniFile->WriteString(FLoginSection, QStringLiteral("Database"), EBase->text());
    IniFile->WriteString(FLoginSection, QStringLiteral("UserName"), EUser->text());
    IniFile->WriteString(FLoginSection, QStringLiteral("Password"), XorEncode(EPass->text()));
    done(mrOk);
}

QString TFCParam::XorEncode(const QString& password) const { return ::XorEncode(password); }

void TFCParam::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}
