#include "support/dbfread.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace dztest {

std::vector<std::string> read_with_dbfread(const std::string& path) {
  std::string cmd =
      "/usr/bin/python3 -c \"import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], load=True, char_decode_errors='strict')\n"
      "for r in t.records: print('|'.join(str(v) for v in r.values()))\n\" '" +
      path + "'";
  std::vector<std::string> lines;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return lines;
  char buf[4096];
  while (fgets(buf, sizeof buf, p)) {
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(pclose(p), 0) << "the independent reader failed on " << path;
  return lines;
}

}  // namespace dztest
