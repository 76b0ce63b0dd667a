// The runtime clock: hundredths of a second since local midnight, the unit in
// which the engine picks reader slots and measures its lock retries.
#pragma once

#include <cstdint>

namespace zdb {

inline constexpr std::int32_t kHundredthsPerDay = 8640000;

// 0 .. kHundredthsPerDay - 1.
std::int32_t clockHundredths();

// Hundredths elapsed from one clock reading to a later one. The clock restarts
// at midnight, so a later reading may be smaller; the difference is taken
// around the day, which keeps a wait that spans midnight finite.
std::int32_t hundredthsBetween(std::int32_t earlier, std::int32_t later);

// Time passed since construction, summed reading by reading so that a wait
// may run past midnight and last longer than a day.
class ElapsedClock {
 public:
  ElapsedClock();
  std::int64_t hundredths();

 private:
  std::int32_t lastReading_;
  std::int64_t total_ = 0;
};

void sleepHundredths(std::int32_t hundredths);

}  // namespace zdb
