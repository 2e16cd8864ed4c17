#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// How long a modal window may wait for an answer. Tests answer the windows they expect at once
// (ModalAnswer, a zero timer), so only a window nobody expected waits this long. Once a test has
// met one, the windows that follow it in the same test are closed sooner.
constexpr qint64 kModalPatienceMs = 3000;
constexpr qint64 kPatienceAfterFirstMs = 500;

// The title and the visible texts of a window, as the user would read them.
QString Describe(QWidget& window)
{
    QStringList texts;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(child))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
            text = QStringLiteral("[%1]").arg(button->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(child))
            text = edit->echoMode() == QLineEdit::Normal ? QStringLiteral("<%1>").arg(edit->text()) : QString();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(child))
            text = plain->toPlainText().left(500);
        else if (auto* rich = qobject_cast<QTextEdit*>(child))
            text = rich->toPlainText().left(500);
        if (!text.trimmed().isEmpty())
            texts << text.trimmed();
    }
    return QStringLiteral("%1 \"%2\": %3")
        .arg(QString::fromLatin1(window.metaObject()->className()), window.windowTitle(), texts.join(QStringLiteral(" | ")));
}

// A modal window that no test answers would wait for a user who never comes, and the test would
// hang until ctest gives up on it. The watchdog fails the running test instead, naming the window
// and its texts, and closes the window so that the test goes on to its end.
class ModalWatchdog : public QObject {
public:
    ModalWatchdog()
    {
        connect(&FTimer, &QTimer::timeout, this, [this] { Check(); });
        FTimer.start(100);
    }

private:
    void Check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != FWindow) {
            FWindow = modal;
            FSince.start();
            return;
        }
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const qint64 patience = test && test == FTestWithWindow ? kPatienceAfterFirstMs : kModalPatienceMs;
        if (!modal || FSince.elapsed() < patience)
            return;
        ADD_FAILURE() << "A modal window nobody expected waited " << FSince.elapsed() << " ms for an answer and was closed: "
                      << Describe(*modal).toStdString();
        FTestWithWindow = test;
        FWindow = nullptr;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }

    QTimer FTimer;
    QPointer<QWidget> FWindow;
    QElapsedTimer FSince;
    const ::testing::TestInfo* FTestWithWindow = nullptr;
};

} // namespace

// Test programs run with a real QApplication; without a display, Qt's offscreen platform serves.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const ModalWatchdog watchdog;
    return RUN_ALL_TESTS();
}
