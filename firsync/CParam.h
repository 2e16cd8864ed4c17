#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// The connection dialog: asks for the logon of one database after its logon failed at start.
// "Выполнить" writes the section of the settings file and closes with mrOk (a value with a character
// that the file's code page lacks is refused with a message, and the dialog stays open); "Выход"
// gives mrCancel.
class TFCParam : public QDialog {
    Q_OBJECT
public:
    explicit TFCParam(QWidget* owner);

    QLabel* LError;
    QFrame* Panel1;
    QLabel* LBD;
    QLabel* Label3;
    QLabel* Label4;
    QLineEdit* EBase;
    QLineEdit* EUser;
    QLineEdit* EPass;
    QPushButton* BBOK;
    QPushButton* BBClose;

    // The settings section that BBOKClick writes; set before the dialog is shown.
    QString FLoginSection;

    void BBOKClick();

    QString XorEncode(const QString& password) const;

protected:
    // Neither button is the cancel button, so Esc does not close the dialog.
    void keyPressEvent(QKeyEvent* event) override;
};

extern TFCParam* FCParam;
