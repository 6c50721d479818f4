// A new server at link level 2 goes into the shared server register; at
// any other level no file is touched.
#include "platform/dbf/dbf.h"
#include "support/dbfread.h"
#include "support/dezed_fixture.h"
#include "support/tmpdir.h"

namespace dztest {
namespace {

class ServerRegisterTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    dir.copy_fixture("QX1.DBF");
    dz::QX_SVSP(dir.path());
  }
  void TearDown() override {
    plat::dbf::close_all();
    DezedTest::TearDown();
  }
  // The register's records as "name/type/eigen" texts, trailing blanks cut.
  std::vector<std::string> records() { return read_with_ours(dir.file("QX1.DBF"), {"QX_F1", "QX_F2", "QX_F3"}, "/"); }
  TmpDir dir;
};

TEST_F(ServerRegisterTest, LevelTwoRegistersLevelOneDoesNot) {
  dz::QX_NEWSERVER("Local", "Slave", "000");
  dz::QX_SVSL("2");
  dz::QX_NEWSERVER("Server1", "Slave", "000");
  dz::QX_SVSL("2.5");  // behaves as level 1
  dz::QX_NEWSERVER("Other", "Master", "001");
  EXPECT_EQ(records(), std::vector<std::string>{"Server1/Slave/000"});
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(3.0));
}

TEST_F(ServerRegisterTest, TheRowIsMadeBeforeTheRegisterFails) {
  dz::QX_SVSP(dir.file("missing"));
  dz::QX_SVSL("2");
  auto e = expect_error([] { dz::QX_NEWSERVER("S", "Slave", "000"); });
  EXPECT_EQ(e.gen(), plat::EG_OPEN);
  EXPECT_EQ(rows(dz::sym::QX_SERVERS), 1u);
  EXPECT_TRUE(table(dz::sym::QX_AS).identical(1.0));
}

}  // namespace
}  // namespace dztest
