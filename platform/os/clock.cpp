// The real clock (local time of day, monotonic time, sleep) and the fake one.
#include "platform/os/clock.h"

#include <cstdio>

#include "platform/os/os.h"

namespace plat {

namespace {

std::string hms(int h, int m, int s) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, s);
  return buf;
}

class RealClock : public Clock {
 public:
  std::string time_of_day() override {
    os::LocalTime t = os::local_now();
    return hms(t.hour, t.minute, t.second);
  }
  double seconds() override {
    os::LocalTime t = os::local_now();
    return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.fraction;
  }
  std::string date() override {
    os::LocalTime t = os::local_now();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", t.month, t.day, t.year % 100);
    return buf;
  }
  double monotonic() override { return os::monotonic_seconds(); }
  void sleep(double s) override { os::sleep_seconds(s); }
};

// Never destroyed, so that code running at process exit still has a clock.
Clock*& slot() {
  static Clock* c = nullptr;
  return c;
}

}  // namespace

Clock& clock() {
  Clock*& c = slot();
  if (!c) c = new RealClock;
  return *c;
}

std::unique_ptr<Clock> set_clock(std::unique_ptr<Clock> c) {
  Clock*& s = slot();
  std::unique_ptr<Clock> old(s);
  s = c ? c.release() : new RealClock;
  return old;
}

}  // namespace plat
