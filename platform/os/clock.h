// Clock and calendar, replaceable in tests (tests/support/fake_clock.h).
#pragma once

#include <memory>
#include <string>

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::string time_of_day() = 0;   // "hh:mm:ss", 24-hour, local
  virtual double seconds() = 0;            // since midnight, with a fraction
  virtual std::string date() = 0;          // "mm/dd/yy"
  virtual double monotonic() = 0;          // seconds, for measuring waits
  virtual void sleep(double seconds) = 0;  // a fake clock advances instead
};

Clock& clock();
std::unique_ptr<Clock> set_clock(std::unique_ptr<Clock> c);

}  // namespace plat
