#include "support/fake_clock.h"

#include <cmath>
#include <cstdio>

namespace dztest {

std::string FakeClock::time_of_day() {
  int total = static_cast<int>(std::floor(secs_));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

// Time moves forward only; past midnight the seconds start again at 0 (the
// date is left as set: tests that need a new day set it themselves).
void FakeClock::advance(double s) {
  if (!(s > 0)) return;
  mono_ += s;
  secs_ = std::fmod(secs_ + s, 86400.0);
}

}  // namespace dztest
