#pragma once

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QListWidget;
class QPushButton;

// The user-type chooser: one checkable row per access-control user type. "Сохранить" writes the
// checked codes to the settings file and makes them the user-type list in memory.
class TFParam : public QDialog {
    Q_OBJECT
public:
    explicit TFParam(QWidget* owner);

    QGroupBox* GroupBox2;
    QListWidget* LBCliKind;
    QStringList LBCod;  // each row's code as text, at the row's index (never shown)
    QPushButton* BBSave;
    QPushButton* BBClose;

    // Appends a row with its description and code.
    void AddRow(const QString& description, const QString& code, bool checked);

    void BBSaveClick();
};

extern TFParam* FParam;
