// A fatal error of the object layer inside the real program: its message
// reaches standard output and the program ends with a failure's exit code.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/app.h"
#include "dezed/dezed.h"
#include "platform/core/runtime.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/tmpdir.h"

namespace {

using plat::Value;

Value missing_parent_body(plat::Args) {
  dz::QX_NCLASS("MOTOR", "DEVICE", "", "");
  plat::line_out_text("not reached");
  return Value();
}

Value missing_object_body(plat::Args) {
  dz::QX_OOP2("NOSUCH.RUN()");
  plat::line_out_text("not reached");
  return Value();
}

Value missing_class_body(plat::Args) {
  dz::QX_NOBJECT("P", "NOSUCH");
  plat::line_out_text("not reached");
  return Value();
}

TEST(ObjectProgramEnd, FatalErrorEndsTheProgramWithCodeOne) {
  struct Case {
    plat::ProcFn step;
    const char* out;
  } cases[] = {{missing_parent_body, "\n Error Mother Class not found ! \n Mother Class Name :- DEVICE"},
               {missing_object_body, "\n ERROR : OBJECT NOT FOUND "},
               {missing_class_body, "\nError : class not found"}};
  for (const Case& c : cases) {
    dztest::TmpDir dir;
    dztest::ChildResult r = dztest::run_child([&] {
      plat::reset_variables_for_tests();
      plat::set_console(plat::make_stream_console(0, 1));
      plat::set_clock(std::make_unique<dztest::FakeClock>());
      app::register_procs();
      // Registered once: the registrations that run() makes keep this.
      plat::find_proc("R8555908324_1")->fn = c.step;
      int code = app::run({});
      std::fflush(nullptr);
      _exit(code);
    });
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

}  // namespace
