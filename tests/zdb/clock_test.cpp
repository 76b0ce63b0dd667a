/*
 * Checks that the clock stays within one day and that elapsed time counts forward, also past
 * midnight.
 */
#include <gtest/gtest.h>

#include "zdb/clock.h"

namespace {

TEST(Clock, ReadsHundredthsWithinTheDay) {
  std::int32_t now = zdb::clockHundredths();
  EXPECT_GE(now, 0);
  EXPECT_LT(now, zdb::kHundredthsPerDay);
}

TEST(Clock, ElapsedTimeRunsOnAcrossMidnight) {
  EXPECT_EQ(zdb::hundredthsBetween(100, 350), 250);
  // Ten hundredths are left before midnight and 15 follow it, giving 25.
  EXPECT_EQ(zdb::hundredthsBetween(zdb::kHundredthsPerDay - 10, 15), 25);
  EXPECT_EQ(zdb::hundredthsBetween(500, 500), 0);
}

TEST(Clock, ElapsedClockAdvancesWithSleep) {
  zdb::ElapsedClock waited;
  zdb::sleepHundredths(3);
  EXPECT_GE(waited.hundredths(), 2);  // the clock reads in whole hundredths
}

}  // namespace
