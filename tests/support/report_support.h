// Helpers for tests of error reports and of the program's end, run in a
// child (support/child_process.h): the child set up as the program sets
// itself up, the error log's fixed texts, an error to raise, and a table
// with a pending record for what the end writes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/modules.h"
#include "dezed/dezed.h"
#include "errorsys/errorsys.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/dbf/dbf.h"
#include "platform/kit/kit.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"
#include "support/child_process.h"
#include "support/fake_clock.h"
#include "support/recording_console.h"

namespace dztest {

// In a child: every module registered, a recording console, a fixed clock
// (12:00:00 on 01/01/27 unless given), the program's error handler
// installed and the error log at `log`.
inline void start_reporting(const std::string& log, std::unique_ptr<plat::Clock> clock = nullptr,
                            std::unique_ptr<plat::Console> console = nullptr) {
  plat::reset_variables_for_tests();
  plat::set_network_error(false);
  app::register_modules();
  plat::set_console(console ? std::move(console) : std::make_unique<RecordingConsole>());
  plat::set_clock(clock ? std::move(clock) : std::make_unique<FakeClock>());
  plat::set_give_up_hook(nullptr);
  errorsys::ERRORSYS();
  errorsys::SETERRORLOGFILE(log);
}

// The log's fixed parts.
inline const std::string& log_header() {
  static const std::string h =
      "<HTML><HEAD><TITLE>Runtime Errorlog File<br></TITLE></HEAD>"
      "<style> body{ font-family: sans-serif;background-color: #ffffff;font-size: 75%;color: "
      "#000000;}h1{font-family: sans-serif;font-size: 150%;color: #0000cc;font-weight: bold;"
      "background-color: #f0f0f0;}.updated{font-family: sans-serif;color: #cc0000;font-size: 110%;}"
      ".normaltext{font-family: sans-serif;font-size: 100%;color: #000000;font-weight: normal;"
      "text-transform: none;text-decoration: none;}</style><BODY>\r\n"
      "<H1 Align=Center>Runtime Errorlog File<br></H1><BR>\r\n"
      "<HR>\r\n";
  return h;
}

// One record: the date line, the message line, the details lines, one line
// per call level (each given as its map text) and the closing lines.
inline std::string log_record(const std::string& date, const std::string& time, const std::string& message,
                              const std::vector<std::string>& levels) {
  std::string r = "<p class=\"updated\">Date: " + date + "  Time: " + time + "<BR>\r\n";
  r += message + "</p><BR>\r\n";
  r += "Error Details:\r\n<BR>\r\n";
  for (const std::string& l : levels) r += l + "<BR>\r\n";
  r += "<HR>\r\n</BODY></HTML>";
  return r;
}

// Raises a runtime error where the operation cannot go on.
inline plat::ErrorObject test_error(const std::string& description = "Variable does not exist",
                                    double severity = 2) {
  plat::ErrorObject e;
  e.severity = severity;
  e.gencode = plat::EG_NOVAR;
  e.subsystem = "BASE";
  e.subcode = 1003;
  e.description = description;
  e.operation = "NOSUCH";
  return e;
}

// A table with one pending new record: appended and filled, not yet
// written (the table's close writes it).
inline void leave_pending_record(const std::string& path) {
  plat::dbf::create(path, {{"NAME", 'C', 10}});
  plat::dbf::open(path);
  plat::dbf::append_blank();
  plat::dbf::field_put("NAME", "Kept");
}

// The records of a table, each as its NAME field.
inline std::vector<std::string> table_names(const std::string& path) {
  std::vector<std::string> names;
  plat::dbf::select_free_area();
  plat::dbf::open(path);
  for (long n = 1; n <= plat::dbf::record_count(); ++n) {
    plat::dbf::go_to(n);
    names.push_back(plat::dbf::field_get("NAME").str());
  }
  plat::dbf::close();
  return names;
}

}  // namespace dztest
