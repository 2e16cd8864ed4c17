/*
 * Lets the user choose which user types to work with. The caller adds one checkable row per type
 * through AddRow before exec, and LBCod keeps each row's code at the same index. Save joins the
 * codes of the checked rows with commas, writes them to the settings file and then sets TypeList.
 * Either button closes the dialog.
 */
#include "Param.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "SVardo.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TFParam* FParam = nullptr;

TFParam::TFParam(QWidget* owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Подотчетные типы пользователей"));
    resize(486, 412);

    GroupBox2 = new QGroupBox(QStringLiteral("Укажите типы пользователей, с которыми будет работать Тарвел"), this);
    GroupBox2->setGeometry(8, 8, 470, 340);
    LBCliKind = new QListWidget(GroupBox2);
    auto* groupLayout = new QVBoxLayout(GroupBox2);
    groupLayout->addWidget(LBCliKind);

    BBSave = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Сохранить"), this);
    BBSave->setGeometry(8, 360, 120, 28);
    BBSave->setDefault(true);
    BBClose = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Выход"), this);
    BBClose->setGeometry(358, 360, 120, 28);
    BBClose->setAutoDefault(false);

    // The modal result is given before the handler runs, and the window closes when it returns,
    // even when it failed.
    connect(BBSave, &QPushButton::clicked, this, [this] {
        setResult(mrOk);
        Guarded([this] { BBSaveClick(); });
        done(mrOk);
    });
    connect(BBClose, &QPushButton::clicked, this, [this] { done(mrCancel); });

    CenterOnScreen(*this);
}

void TFParam::AddRow(const QString& description, const QString& code, bool checked)
{
    auto* row = new QListWidgetItem(description, LBCliKind);
    // Without this flag the check box would be drawn but the user could not toggle it.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // LBCod stays aligned with the rows only as long as every row is added through this method.
    LBCod.append(code);
}

// The list in memory changes only once the file holds it, so a failed write changes nothing.
void TFParam::BBSaveClick()
{
    // Example: rows with codes "1", "2" and "4", of which the first and third are checked, give
    // "1,4". With none checked an empty string is stored, which the next start-up replaces by
    // "1,4".
    QStringList checked;
    for (int i = 0; i < LBCliKind->count(); ++i)
        if (LBCliKind->item(i)->checkState() == Qt::Checked)
            checked.append(LBCod.at(i));
    const QString list = checked.join(QLatin1Char(','));
    IniFile->WriteString(QStringLiteral("Общие"), QStringLiteral("Типы пользователей"), list);
    TypeList = list;
}
