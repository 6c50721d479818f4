// The clock that tests install: a fixed time of day and date, which only
// move through advance() and sleep().
#pragma once

#include <string>
#include <utility>

#include "platform/os/clock.h"

namespace dztest {

class FakeClock : public plat::Clock {
 public:
  explicit FakeClock(double seconds_since_midnight = 12 * 3600, std::string date = "01/01/27")
      : secs_(seconds_since_midnight), date_(std::move(date)) {}
  std::string time_of_day() override;
  double seconds() override { return secs_; }
  std::string date() override { return date_; }
  double monotonic() override { return mono_; }
  void sleep(double s) override { advance(s); }
  void advance(double s);
 private:
  double secs_;
  std::string date_;
  double mono_ = 1000.0;
};

}  // namespace dztest
