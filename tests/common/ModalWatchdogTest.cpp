#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The test main's watchdog: a modal window nobody answers becomes a failure of the running test
// that names the window, instead of a test waiting for ctest's timeout.
TEST(ModalWatchdog, AnUnansweredWindowFailsTheTestNamingItAndIsClosed)
{
    ::testing::TestPartResultArray failures;
    qint64 firstMs = 0;
    qint64 secondMs = 0;
    {
        const ::testing::ScopedFakeTestPartResultReporter intercept(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        QElapsedTimer clock;
        clock.start();
        QMessageBox first(QMessageBox::Warning, QStringLiteral("Параметры"), QStringLiteral("Нет соединения с БД"),
                          QMessageBox::Ok);
        first.exec();
        firstMs = clock.restart();
        QMessageBox second(QMessageBox::Question, QStringLiteral("Повтор"), QStringLiteral("Ещё раз?"),
                           QMessageBox::Yes | QMessageBox::No);
        second.exec();
        secondMs = clock.elapsed();
    }
    ASSERT_EQ(failures.size(), 2);
    const std::string firstMessage = failures.GetTestPartResult(0).message();
    const std::string secondMessage = failures.GetTestPartResult(1).message();
    EXPECT_NE(firstMessage.find("QMessageBox \"Параметры\""), std::string::npos) << firstMessage;
    EXPECT_NE(firstMessage.find("Нет соединения с БД"), std::string::npos) << firstMessage;
    EXPECT_NE(firstMessage.find("[OK]"), std::string::npos) << firstMessage;
    EXPECT_NE(secondMessage.find("QMessageBox \"Повтор\""), std::string::npos) << secondMessage;
    EXPECT_NE(secondMessage.find("Ещё раз?"), std::string::npos) << secondMessage;
    // A few seconds for the first; the next one in the same test goes sooner.
    EXPECT_GE(firstMs, 3000);
    EXPECT_LT(firstMs, 20000);
    EXPECT_LT(secondMs, firstMs);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
