/*
 * Asks modally for a masked password and hands it to the caller only when the dialog is accepted
 * with text in it.
 */
#include "OperatorPassword.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TOperatorPasswordDialog::TOperatorPasswordDialog(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Пароль старшего табельщика"));
    EPassword = new QLineEdit(this);
    EPassword->setEchoMode(QLineEdit::Password);
    // Typed or pasted text longer than this is cut at 20 characters.
    EPassword->setMaxLength(MaxPasswordLength);
    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Начальный пароль старшего табельщика:"), this));
    layout->addWidget(EPassword);
    layout->addWidget(Buttons);

    // An empty password would be stored as NULL and leave the operator without a way in.
    QPushButton* ok = Buttons->button(QDialogButtonBox::Ok);
    // The edit starts empty, so OK starts disabled and is enabled again by each change that leaves
    // text.
    ok->setEnabled(false);
    connect(EPassword, &QLineEdit::textChanged, ok, [ok](const QString& text) { ok->setEnabled(!text.isEmpty()); });
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool AskOperatorPassword(QWidget* owner, QString& password)
{
    TOperatorPasswordDialog dialog(owner);
    // Checked again here so that no path of acceptance can return an empty password; on false the
    // caller's string is left unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.EPassword->text().isEmpty())
        return false;
    password = dialog.EPassword->text();
    return true;
}
