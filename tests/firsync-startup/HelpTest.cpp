/*
 * Checks the help window that the main window's Button1 shows. One hidden instance is made up
 * front, shown modeless, hidden rather than destroyed when closed, and its text is fixed and
 * read-only.
 */
#include "StartupFixture.h"

#include "Help.h"
#include "SVardo.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

namespace {

// Counts top-level TFHelp widgets, so a second instance made by a click would show up in the
// count.
int HelpWindows()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<TFHelp*>(w) != nullptr;
    return count;
}

} // namespace

class HelpTest : public StartupTest {
protected:
    void SetUp() override
    {
        CreateUserTypes({{1, QStringLiteral("Сотрудники")}});
        WriteGoodLogons();
        Start();
        ASSERT_FALSE(Window->StartFailed());
        FHelp = new TFHelp;  // as the program start makes it: hidden
    }
};

TEST_F(HelpTest, ShownOnceModelessAndKeptWhenClosed)
{
    EXPECT_TRUE(FHelp->isHidden());
    EXPECT_EQ(FHelp->windowTitle(), QStringLiteral(" Инструкция"));

    Window->Button1->click();
    Window->Button1->click();
    EXPECT_EQ(HelpWindows(), 1);
    EXPECT_TRUE(FHelp->isVisible());
    EXPECT_FALSE(FHelp->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // Position and size set before closing must survive reopening.
    const QRect moved(40, 60, 600, 420);
    FHelp->setGeometry(moved);
    const QString text = FHelp->RichEdit1->toPlainText();
    EXPECT_TRUE(FHelp->close());
    EXPECT_TRUE(FHelp->isHidden());

    Window->Button1->click();
    EXPECT_EQ(HelpWindows(), 1);
    EXPECT_TRUE(FHelp->isVisible());
    EXPECT_EQ(FHelp->geometry(), moved);
    EXPECT_EQ(FHelp->RichEdit1->toPlainText(), text);
}

TEST_F(HelpTest, TheTextIsFixedAndReadOnly)
{
    const QStringList lines = FHelp->RichEdit1->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 21);
    // 21 lines, 7 of them empty.
    EXPECT_EQ(lines.count(QString()), 7);
    EXPECT_EQ(lines.first(), QStringLiteral("1. Сделайте резервную копию базы данных Вардо."));
    EXPECT_EQ(lines.last(), QStringLiteral("8. Запустите программу \"Тарвел\" и выборочно проверьте историю сотрудников."));
    for (const QString& line : lines)
        EXPECT_FALSE(line.endsWith(QLatin1Char(' '))) << line.toStdString();

    Window->Button1->click();
    FHelp->RichEdit1->setFocus();
    // Typing, Delete and Backspace in the read-only text leave it unchanged.
    QTest::keyClicks(FHelp->RichEdit1, QStringLiteral("abc"));
    QTest::keyClick(FHelp->RichEdit1, Qt::Key_Delete);
    QTest::keyClick(FHelp->RichEdit1, Qt::Key_Backspace);
    EXPECT_EQ(FHelp->RichEdit1->toPlainText(), lines.join(QLatin1Char('\n')));
}
