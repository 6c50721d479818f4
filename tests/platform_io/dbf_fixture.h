// Shared set-up of the DBF tests: a temporary folder, work areas emptied
// before and after each test, and the lead-in helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/error.h"
#include "platform/dbf/dbf.h"
#include "platform/os/os.h"
#include "support/runtime_fixture.h"
#include "support/tmpdir.h"

namespace dztest {

// True when some other open file description holds a lock on these bytes
// (tried through a descriptor of our own, released again at once).
inline bool taken(const std::string& path, std::int64_t off, std::int64_t len = 1) {
  namespace os = plat::os;
  int fd = os::open_file(path, os::OpenMode::read_write);
  if (fd < 0) return false;
  os::LockResult r = os::lock_range(fd, off, len, false, nullptr);
  if (r == os::LockResult::granted) os::unlock_range(fd, off, len);
  os::close_file(fd);
  return r == os::LockResult::busy;
}

class DbfTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    plat::dbf::close_all();
    plat::dbf::select_area(1);
  }
  void TearDown() override {
    plat::dbf::close_all();
    plat::dbf::select_area(1);
    RuntimeTest::TearDown();
  }

  // Lets may-default errors default, as the program's handler does for a
  // refused shared open and a failed append lock; others still unwind.
  void let_defaults() {
    plat::set_error_handler([this](const plat::ErrorObject& e) -> plat::Value {
      errors.push_back(e);
      if (e.can_default.is_logical() && e.can_default.log()) {
        plat::set_network_error(true);
        return plat::Value(false);
      }
      throw plat::UnhandledError{e};
    });
  }

  // A new empty table in the test's folder.
  std::string make_table(const std::string& name, std::vector<plat::dbf::Field> fields) {
    std::string p = dir.file(name);
    plat::dbf::create(p, std::move(fields));
    return p;
  }
  std::string make_qx2() {
    return make_table("QX2.DBF", {{"OP_CODE", 'C', 1}, {"QX_R1", 'C', 40}, {"QX_R2", 'C', 40},
                                  {"QX_R3", 'C', 254}, {"QX_R4", 'C', 40}, {"QX_R5", 'C', 5}});
  }

  static std::string text(const plat::Value& v) { return v.is_text() ? v.str() : "<not a text>"; }
  static std::string pad(const std::string& s, std::size_t w) { return s + std::string(w - s.size(), ' '); }

  TmpDir dir;
};

}  // namespace dztest
