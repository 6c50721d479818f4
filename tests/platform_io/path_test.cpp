#include <gtest/gtest.h>

#include "platform/os/path.h"

namespace {

struct PathCase {
  const char* system;
  const char* host;
};

TEST(HostPath, MapsBackslashesToTheHost) {
  const PathCase cases[] = {
      {"\\QX1.DBF", "/QX1.DBF"},                      // empty shared folder: the root
      {"shared\\QX2.DBF", "shared/QX2.DBF"},          // relative folder
      {"/srv/shared\\QX1.DBF", "/srv/shared/QX1.DBF"},  // host folder joined the system's way
      {"\\srv\\shared\\QX1.DBF", "/srv/shared/QX1.DBF"},
      {"dir\\\\QX1.DBF", "dir//QX1.DBF"},             // folder ending in "\": doubled, accepted
      {"ErrorLog.htm", "ErrorLog.htm"},               // nothing to map
      {"/tmp/a/b.txt", "/tmp/a/b.txt"},               // host paths pass unchanged
      {"", ""},
  };
  for (const PathCase& c : cases) EXPECT_EQ(plat::host_path(c.system), c.host) << c.system;
}

TEST(HostPath, MappingTwiceChangesNothing) {
  std::string once = plat::host_path("\\a\\b\\c.dbf");
  EXPECT_EQ(plat::host_path(once), once);
}

}  // namespace
