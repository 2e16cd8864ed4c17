// Every box shows its text as it stands: texts come from the databases, and markup in them is
// shown, not obeyed.

#include "Dialogs.h"
#include "ModalAnswer.h"
#include "QStringPrinter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A named route to a box; Show takes the text and returns once the box has been answered.
struct BoxCase {
    const char* Name;
    std::function<void(const QString&)> Show;
};

// Three routes: the general message dialog, the short message, and an Exception passed through
// Guarded to the standard error box.
const BoxCase kBoxes[] = {
    {"MessageDlg", [](const QString& text) { MessageDlg(text, mtWarning, mbOK); }},
    {"ShowMessage", [](const QString& text) { ShowMessage(text); }},
    {"StandardErrorBox", [](const QString& text) { Guarded([&] { throw Exception(text); }); }},
};

// gtest prints parameters through this, so a failure names the route instead of dumping the
// struct's bytes.
void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.Name; }

// Bold markup, an image that would load a local file, a whole HTML document, and entities that
// rich text would turn into symbols.
const QString kMarkedUp[] = {
    QStringLiteral("Сотруднику <b>Иванов</b> Иван не задан табельный номер!"),
    QStringLiteral("<img src=\"file:///etc/hostname\" width=500 height=500>"),
    QStringLiteral("<html><body><h1>Ошибка</h1></body></html>"),
    QStringLiteral("A &amp; B &lt;c&gt;"),
};

class MessageBoxText : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxText, MarkupIsShownAsItStands)
{
    for (const QString& text : kMarkedUp) {
        SCOPED_TRACE(text.toStdString());
        Qt::TextFormat boxFormat = Qt::AutoText;
        Qt::TextFormat labelFormat = Qt::AutoText;
        QString labelText;
        // The handler runs while the box is modal: it reads both formats and the label text, then
        // clicks the first button so Show can return.
        ModalAnswer<QMessageBox> answer([&](QMessageBox* box) {
            boxFormat = box->textFormat();
            // The label is found by the object name QMessageBox gives it; if no such child exists,
            // labelText stays empty and the last check fails.
            if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
                labelFormat = label->textFormat();
                labelText = label->text();
            }
            box->buttons().constFirst()->click();
        });
        GetParam().Show(text);
        ASSERT_TRUE(answer.Shown);
        EXPECT_EQ(boxFormat, Qt::PlainText);
        EXPECT_EQ(labelFormat, Qt::PlainText);
        // Plain text means the label holds the markup unchanged, entities included.
        EXPECT_EQ(labelText, text);
    }
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxText, ::testing::ValuesIn(kBoxes),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
