/*
 * Opens a separate top-level window with fixed Russian instructions for the conversion, given step
 * by step. A read-only, word-wrapped text view sits in the middle of a three-by-three grid, framed
 * by four empty panels that act as margins. Lines() builds the text once and keeps it for the
 * whole run; the constructor joins it into one plain text.
 */
#include "Help.h"

#include <QFrame>
#include <QGridLayout>
#include <QTextEdit>

TFHelp* FHelp = nullptr;

namespace {

// The margin in pixels: the height of the top and bottom panels and the width of the side panels.
constexpr int kMargin = 16;

// A zero width or height leaves that size to the layout. The top and bottom panels therefore span
// the full width at a fixed height of 16, and the side panels stretch down at a fixed width of 16.
QFrame* NewMarginPanel(QWidget* parent, int width, int height)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::NoFrame);
    if (width)
        panel->setFixedWidth(width);
    if (height)
        panel->setFixedHeight(height);
    return panel;
}

} // namespace

const QStringList& TFHelp::Lines()
{
    // Built on the first call and shared afterwards; the empty entries become blank lines between
    // the numbered steps.
    static const QStringList lines = {
        QStringLiteral("1. Сделайте резервную копию базы данных Вардо."),
        QString(),
        QStringLiteral("2. Запустите программу, укажите параметры доступа к БД Вардо и УРВ, если потребуется."),
        QString(),
        QStringLiteral("3. Нажмите кнопку 'Выполнить скрипт'. Допускается выполнение скрипта с"),
        QStringLiteral("ошибками, т.к. некоторые команды, возможно, уже были выполнены в вашей БД."),
        QString(),
        QStringLiteral("4. Нажмите кнопку \"Настройка типов пользователей\" и укажите с какими типами пользователей будет"),
        QStringLiteral("работать \"Тарвел\"."),
        QString(),
        QStringLiteral("5. Нажмите кнопку 'Диагностика БД'. Программа составит отчет об аварийных ситуациях: людях с"),
        QStringLiteral("дублирующимися табельными номерами, с пустыми табельными номерами и о повторяющихся кодах"),
        QStringLiteral("карт."),
        QStringLiteral("Все эти ошибки нужно исправить до преобразования данных."),
        QString(),
        QStringLiteral("6. Укажите дату по умолчанию для ввода таких событий, как прием на работу, выдача карты."),
        QStringLiteral("Укажите тип пользователя для уволенных сотрудников."),
        QString(),
        QStringLiteral("7. Нажмите кнопку 'Перенести данные из ВАРДО'. Перенос данных будет выполнен."),
        QString(),
        QStringLiteral("8. Запустите программу \"Тарвел\" и выборочно проверьте историю сотрудников."),
    };
    return lines;
}

// Qt::Window makes this a window of its own even though it has a parent.
TFHelp::TFHelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral(" Инструкция"));
    // Closing the main window ends the program even while the instructions are open.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Opens near the top-left corner of the screen rather than centred.
    move(5, 13);
    resize(688, 550);

    Panel1 = NewMarginPanel(this, 0, kMargin);
    Panel2 = NewMarginPanel(this, 0, kMargin);
    Panel3 = NewMarginPanel(this, kMargin, 0);
    Panel4 = NewMarginPanel(this, kMargin, 0);
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setReadOnly(true);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    RichEdit1->setFont(font);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    // Each list entry becomes its own paragraph; a step split over two entries stays on two lines.
    RichEdit1->setPlainText(Lines().join(QLatin1Char('\n')));

    auto* layout = new QGridLayout(this);
    // With no layout margins or spacing, the border around the text comes only from the four
    // panels.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Row 0 is Panel1 across all three columns, row 1 is Panel3, the text and Panel4, and row 2 is
    // Panel2 across all three.
    layout->addWidget(Panel1, 0, 0, 1, 3);
    layout->addWidget(Panel3, 1, 0);
    layout->addWidget(RichEdit1, 1, 1);
    layout->addWidget(Panel4, 1, 2);
    layout->addWidget(Panel2, 2, 0, 1, 3);
}
