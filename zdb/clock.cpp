/*
 * Turns the local time of day into hundredths of a second and sums successive readings into
 * elapsed time that survives midnight.
 */
#include "zdb/clock.h"

#include <ctime>
#include <chrono>
#include <thread>

namespace zdb {

std::int32_t clockHundredths() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  std::int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  // A leap second (tm_sec 60) must not run past the end of the day.
  return (seconds * 100 + static_cast<std::int32_t>(now.tv_nsec / 10000000)) % kHundredthsPerDay;
}

std::int32_t hundredthsBetween(std::int32_t earlier, std::int32_t later) {
  // The added day lifts a negative remainder: from 8639990 to 5 the difference is -8639985, which
  // becomes 15.
  return ((later - earlier) % kHundredthsPerDay + kHundredthsPerDay) % kHundredthsPerDay;
}

ElapsedClock::ElapsedClock() : lastReading_(clockHundredths()) {}

std::int64_t ElapsedClock::hundredths() {
  std::int32_t reading = clockHundredths();
  // Readings must come less than a day apart, since each gap is taken within one day.
  total_ += hundredthsBetween(lastReading_, reading);
  lastReading_ = reading;
  return total_;
}

void sleepHundredths(std::int32_t hundredths) {
  std::this_thread::sleep_for(std::chrono::milliseconds(10LL * hundredths));
}

}  // namespace zdb
