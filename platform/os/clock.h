// Clock and calendar, replaceable in tests.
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

// A fixed clock for tests: time only moves through advance() and sleep().
class FakeClock : public Clock {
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

}  // namespace plat
