// The standard error box shows every failure with a text: the error's own, or one that says there
// was none, never a blank box.

#include "Dialogs.h"
#include "QStringPrinter.h"

#include <QList>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Raise throws one kind of error; Shown is the text the box must carry for it.
struct ErrorCase {
    const char* Name;
    std::function<void()> Raise;
    QString Shown;
};

// An empty message, a message of only whitespace, and a throw of a value that is no exception all
// fall back to UnknownErrorText.
const ErrorCase kCases[] = {
    {"OwnText", [] { throw Exception(QStringLiteral("Нет доступа")); }, QStringLiteral("Нет доступа")},
    {"EmptyText", [] { throw Exception(QString()); }, UnknownErrorText()},
    {"BlankText", [] { throw std::runtime_error(" \n\t"); }, UnknownErrorText()},
    {"NoStandardException", [] { throw 42; }, UnknownErrorText()},
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.Name; }

class StandardErrorBox : public ::testing::TestWithParam<ErrorCase> {
protected:
    QList<DialogRecord> Shown;
    void SetUp() override
    {
        // The hook records each box instead of showing it and answers mrOk, so Guarded returns
        // without waiting.
        SetDialogHook([this](const DialogRecord& record) {
            Shown << record;
            return static_cast<int>(mrOk);
        });
    }
    // Clearing the hook keeps later tests from writing into this fixture after it is destroyed.
    void TearDown() override { SetDialogHook({}); }
};

TEST_P(StandardErrorBox, ShowsATextForEveryError)
{
    Guarded(GetParam().Raise);

    // Each error must produce exactly one box.
    ASSERT_EQ(Shown.size(), 1);
    EXPECT_EQ(Shown[0].Source, TDialogSource::StandardErrorBox);
    EXPECT_EQ(Shown[0].Kind, mtError);
    EXPECT_EQ(Shown[0].Text, GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(Errors, StandardErrorBox, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
