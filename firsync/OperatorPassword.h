#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLineEdit;

// Asks for the initial password of the senior timekeeper, which the schema script stores in its
// TIMEKEEPERS row. The entry is masked and takes at most the 20 characters the column holds.
class TOperatorPasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int MaxPasswordLength = 20;

    explicit TOperatorPasswordDialog(QWidget* owner = nullptr);

    QLineEdit* EPassword;
    QDialogButtonBox* Buttons;
};

// Shows the dialog modally; false when the user cancels it. The password stays in memory only.
bool AskOperatorPassword(QWidget* owner, QString& password);
