/*
 * Checks the zone numbering, the repeated ids and the two name lists against fixed expectations,
 * all on the shared TimeZones instance. The tests only read it, so they do not depend on their
 * order.
 */
#include "i18n/identifiers/time_zones.h"

#include <algorithm>
#include <set>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// Covers both ends of the range: 457 is the last valid number and 458 the first to fall back, and
// the 64-bit extremes must fall back as well.
TEST(TimeZonesTest, IdOfNumber) {
  struct Case {
    int64_t number;
    const char* id;
  } cases[] = {
      {0, "Etc/Unknown"},         {1, "America/Los_Angeles"},  {2, "Africa/Abidjan"},
      {7, "Africa/Bamako"},       {50, "Africa/Bamako"},       {187, "Pacific/Auckland"},
      {352, "Pacific/Auckland"},  {406, "Etc/GMT"},            {457, "Asia/Srednekolymsk"},
      {458, "Etc/Unknown"},       {459, "Etc/Unknown"},        {-1, "Etc/Unknown"},
      {INT64_MIN, "Etc/Unknown"}, {INT64_MAX, "Etc/Unknown"},
  };
  const TimeZones& zones = TimeZones::GetInstance();
  for (const Case& c : cases) EXPECT_EQ(zones.IdOf(c.number), c.id) << c.number;
}

TEST(TimeZonesTest, FourteenNumbersRepeatAnId) {
  // In each pair, `number` is an entry of kRepeatedNumbers and `also` is the number whose id stays
  // in the canonical list.
  struct Case {
    int number;
    int also;
  } cases[] = {
      {50, 7},    {61, 60},   {112, 115}, {121, 125}, {162, 93},  {187, 352}, {207, 252},
      {215, 252}, {219, 303}, {226, 261}, {272, 190}, {291, 308}, {316, 237}, {389, 386},
  };
  const TimeZones& zones = TimeZones::GetInstance();
  for (const Case& c : cases) EXPECT_EQ(zones.IdOf(c.number), zones.IdOf(c.also)) << c.number;
  std::set<std::string> distinct;
  for (int i = 0; i < TimeZones::kNumberCount; ++i) distinct.insert(zones.IdOf(i));
  // The pairs alone would not reveal a fifteenth repeat; 458 numbers less 14 leaves exactly 444
  // ids.
  EXPECT_EQ(distinct.size(), 444u);
}

TEST(TimeZonesTest, Lists) {
  const TimeZones& zones = TimeZones::GetInstance();
  std::vector<std::string> canonical = zones.GetTimeZoneIds(TimeZones::CANONICAL);
  ASSERT_EQ(canonical.size(), 444u);
  EXPECT_EQ(canonical.front(), "Etc/Unknown");
  EXPECT_EQ(canonical[1], "America/Los_Angeles");
  EXPECT_EQ(canonical.back(), "Asia/Srednekolymsk");
  EXPECT_EQ(std::set<std::string>(canonical.begin(), canonical.end()).size(), 444u);
  // Number 7 supplies this id and number 50 is left out.
  EXPECT_EQ(std::count(canonical.begin(), canonical.end(), "Africa/Bamako"), 1);

  std::vector<std::string> all = zones.GetTimeZoneIds(TimeZones::ALL);
  ASSERT_EQ(all.size(), 591u);
  // Sorting has moved "Etc/Unknown" away from the front, where the canonical list has it.
  EXPECT_EQ(all.front(), "Africa/Abidjan");
  EXPECT_EQ(all.back(), "Zulu");
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end()));
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 591u);
  EXPECT_TRUE(std::binary_search(all.begin(), all.end(), "Asia/Kolkata"));
  EXPECT_TRUE(std::binary_search(all.begin(), all.end(), "Etc/Unknown"));
}

// The suite name ends in DeathTest so that GoogleTest runs it ahead of the other suites.
TEST(TimeZonesDeathTest, OtherFilterIsFatal) {
  EXPECT_DEATH(TimeZones::GetInstance().GetTimeZoneIds(static_cast<TimeZones::Filter>(2)),
               "Check failed: filter == TimeZones::ALL ");
}

}  // namespace
}  // namespace zud
