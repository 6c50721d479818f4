/*
 * Reads DBF tables through two separate readers, so a test can compare what the platform code
 * wrote with what python3 dbfread finds. The independent reader runs as a shell command whose
 * printed lines become the result; our own reader works inside the test process and puts the
 * selected work area back afterwards. Lock holding needs a second process, so it builds on
 * ChildProcess and waits for a "locked" line before handing the child over.
 */
#include "support/dbfread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/dbf/dbf.h"
#include "platform/os/os.h"

namespace dztest {

namespace {

// The lines a python3 script prints about the file at `path` (its argv[1]).
std::vector<std::string> python_lines(const std::string& script, const std::string& path) {
  // The shell sees the script within double quotes, so scripts must use single quotes for their
  // own strings.
  std::string cmd = "/usr/bin/python3 -c \"" + script + "\" '" + path + "'";
  std::vector<std::string> lines;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return lines;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // A script that fails marks the test as failed, but the lines printed so far are still returned.
  EXPECT_EQ(pclose(p), 0) << "the independent reader failed on " << path;
  return lines;
}

}  // namespace

// Strict decoding makes the script fail on text it can't decode, rather than replace characters
// quietly.
std::vector<std::string> read_with_dbfread(const std::string& path) {
  return python_lines(
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
      "for r in t.records: print('|'.join(str(v) for v in r.values()))\n",
      path);
}

std::vector<std::string> read_all_with_dbfread(const std::string& path) {
  std::vector<std::string> lines = python_lines(
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
      "for f, rs in ((' ', t.records), ('*', t.deleted)):\n"
      "  for r in rs: print(f + '|' + '|'.join(str(v) for v in r.values()))\n",
      path);
  // A blank sorts before "*", so live records come ahead of deleted ones; the order within the
  // file is lost.
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> read_with_ours(const std::string& path, const std::vector<std::string>& fields,
                                        const std::string& sep) {
  namespace dbf = plat::dbf;
  std::vector<std::string> out;
  int before = dbf::current_area();
  dbf::select_free_area();
  dbf::open(path, "TESTREAD");
  // Record numbers start at 1, so the last one equals the count.
  for (long n = 1; n <= dbf::record_count(); ++n) {
    dbf::go_to(n);
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
      line += (i ? sep : "") + plat::rtrim_blanks(dbf::field_get(fields[i]).str());
    out.push_back(line);
  }
  dbf::close();
  dbf::select_area(before);
  return out;
}

std::unique_ptr<ChildProcess> hold_file_lock(const std::string& path) { return hold_lock(path, 0); }

std::unique_ptr<ChildProcess> hold_lock(const std::string& path, long record, double let_go_after) {
  auto child = std::make_unique<ChildProcess>([path, record, let_go_after](ChildProcess& self) {
    plat::dbf::select_free_area();
    plat::dbf::open(path, "HOLDER");
    if (record > 0) plat::dbf::go_to(record);
    // Leaving without a reply makes the parent's receive return "", and the caller then gets
    // nullptr.
    if (!(record > 0 ? plat::dbf::record_lock() : plat::dbf::file_lock())) return 2;
    self.reply("locked");
    if (let_go_after >= 0)
      plat::os::sleep_seconds(let_go_after);
    else
      self.await();  // hold the lock until the test is done
    plat::dbf::close();
    return 0;
  });
  // Waiting for this line means the lock is already held when the caller gets the child.
  if (child->receive() != "locked") return nullptr;
  return child;
}

}  // namespace dztest
