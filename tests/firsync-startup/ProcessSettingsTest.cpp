#include "ProcessSettings.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct ZoneCase {
    const char* Name;
    std::optional<std::string> Tz;  // the TZ the program starts with; none when unset
    std::optional<std::string> TzAfter;
    std::optional<int> WinterOffset, SummerOffset;  // seconds east of UTC, when known
};

void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.Name; }

void SetTz(const std::optional<std::string>& tz)
{
    if (tz)
        setenv("TZ", tz->c_str(), 1);
    else
        unsetenv("TZ");
}

std::optional<std::string> CurrentTz()
{
    const char* tz = std::getenv("TZ");
    return tz ? std::optional<std::string>(tz) : std::nullopt;
}

// Seconds east of UTC of a wall-clock time, as the programs build local times.
int OffsetAt(int month)
{
    return QDateTime(QDate(2026, month, 15), QTime(12, 0)).offsetFromUtc();
}

class ProcessSettingsTest : public ::testing::TestWithParam<ZoneCase> {
protected:
    void SetUp() override { FSaved = CurrentTz(); }
    void TearDown() override { SetTz(FSaved); }

private:
    std::optional<std::string> FSaved;
};

// Local times read the same before and after the settings: the system's zone stays the zone, and a
// zone the user chose is kept.
TEST_P(ProcessSettingsTest, KeepsTheLocalZone)
{
    const ZoneCase& c = GetParam();
    SetTz(c.Tz);
    const int winter = OffsetAt(1);
    const int summer = OffsetAt(7);
    ApplyProcessSettings();
    EXPECT_EQ(CurrentTz(), c.TzAfter);
    EXPECT_EQ(OffsetAt(1), winter);
    EXPECT_EQ(OffsetAt(7), summer);
    if (c.WinterOffset) {
        EXPECT_EQ(OffsetAt(1), *c.WinterOffset);
    }
    if (c.SummerOffset) {
        EXPECT_EQ(OffsetAt(7), *c.SummerOffset);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zones, ProcessSettingsTest,
    ::testing::Values(ZoneCase{"Unset", std::nullopt, std::string(":/etc/localtime"), std::nullopt, std::nullopt},
                      ZoneCase{"FixedZone", std::string("MSK-3"), std::string("MSK-3"), 3 * 3600, 3 * 3600},
                      ZoneCase{"ZoneWithSummerTime", std::string("CET-1CEST,M3.5.0,M10.5.0/3"),
                               std::string("CET-1CEST,M3.5.0,M10.5.0/3"), 3600, 7200}),
    [](const ::testing::TestParamInfo<ZoneCase>& info) { return std::string(info.param.Name); });

}  // namespace
