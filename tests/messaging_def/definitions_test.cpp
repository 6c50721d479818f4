// Veto, channel and connection definitions, and selecting a connection.
#include <functional>

#include "support/dezed_fixture.h"

namespace dztest {
namespace {

namespace s = dz::sym;

// Defines vetos, channels and connections through the dz calls, fills in their fields and compares
// the resulting table rows as text. QX_FLAG3 steers everything: 3 lets the veto and channel calls
// act and 4 the connection calls, so a test sets the mode before it defines or fills in. Fill-ins
// take no row number and write to the active server's last row, which makes call order part of
// each expectation. The later tests pick a current connection by four text prefixes and read the
// choice back from CUR_CONN.
class MessagingDefTest : public DezedTest {
 protected:
  void SetUp() override {
    DezedTest::SetUp();
    // The new server becomes the active one and owns the rows that follow. With no active server
    // the creating calls raise EG_BOUND.
    dz::QX_NEWSERVER("A", "Slave", "000");
  }
};

TEST_F(MessagingDefTest, NewRowsHoldTheirStartValues) {
  veto_mode();
  dz::QX_NEWVETO("V1");
  dz::QX_NEWCHANNEL("IN");
  connection_mode();
  dz::QX_NEWCONNECTION("MYCON");
  // A row starts with the server number and the row's number within that server. Unfilled veto and
  // channel fields are NIL, while connection fields start as the number 0 and the target list as
  // {}.
  EXPECT_EQ(text_of(table(s::QX_VETOS)), "{{1, 1, \"V1\", NIL, NIL, NIL, NIL}}");
  EXPECT_EQ(text_of(table(s::QX_CHANNELS)), "{{1, 1, \"IN\", NIL, NIL, NIL, NIL}}");
  EXPECT_EQ(text_of(table(s::QX_CONNECTIONS)), "{{1, 1, \"MYCON\", 0, 0, 0, 0, 0, 0, 0, 0, 0, {}}}");
  EXPECT_TRUE(dz::QX_VETOSC().identical(1.0));
  EXPECT_TRUE(dz::QX_CHC().identical(1.0));
  EXPECT_TRUE(dz::QX_CONC().identical(1.0));
}

TEST_F(MessagingDefTest, EachCallActsOnlyInItsMode) {
  struct Case {
    const char* what;
    double mode;  // the QX_FLAG3 it acts in
    std::function<void()> call;
  };
  const Case cases[] = {
      {"veto", 3, [] { dz::QX_NEWVETO("V"); }},
      {"channel", 3, [] { dz::QX_NEWCHANNEL("C"); }},
      {"connection", 4, [] { dz::QX_NEWCONNECTION("N"); }},
  };
  for (const Case& c : cases) {
    for (double f3 : {0.0, 1.0, 2.0, 3.0, 4.0, 5.0}) {
      // The sum shows that one row was added somewhere. The counters after the loops show that
      // each kind was created exactly once over the six modes.
      std::size_t before = rows(s::QX_VETOS) + rows(s::QX_CHANNELS) + rows(s::QX_CONNECTIONS);
      modes(4, 3, f3);
      c.call();
      std::size_t after = rows(s::QX_VETOS) + rows(s::QX_CHANNELS) + rows(s::QX_CONNECTIONS);
      EXPECT_EQ(after - before, f3 == c.mode ? 1u : 0u) << c.what << " in mode " << f3;
    }
  }
  EXPECT_TRUE(dz::QX_VETOSC().identical(1.0));
  EXPECT_TRUE(dz::QX_CHC().identical(1.0));
  EXPECT_TRUE(dz::QX_CONC().identical(1.0));
}

TEST_F(MessagingDefTest, FillInsOutsideTheirModeChangeNothing) {
  veto_mode();
  dz::QX_NEWVETO("V");
  dz::QX_NEWCHANNEL("C");
  connection_mode();
  dz::QX_NEWCONNECTION("N");
  const std::string before =
      text_of(table(s::QX_VETOS)) + text_of(table(s::QX_CHANNELS)) + text_of(table(s::QX_CONNECTIONS));
  // Mode 4 must stop the veto and channel fill-ins, mode 3 the connection ones, and mode 2 both
  // kinds.
  modes(4, 3, 4);
  dz::QX_VTYPE("T");
  dz::QX_CHTYPE("T");
  modes(4, 3, 3);
  dz::QX_CONTYPE(1);
  dz::QX_CONSET("x", 1);
  dz::QX_CONSERVER("TCPIP");
  modes(4, 3, 2);
  dz::QX_VTYPE("T");
  dz::QX_CONSERVER("TCPIP");
  EXPECT_EQ(text_of(table(s::QX_VETOS)) + text_of(table(s::QX_CHANNELS)) + text_of(table(s::QX_CONNECTIONS)),
            before);
}

TEST_F(MessagingDefTest, TheGatewayStyleDefinitionFillsEveryField) {
  veto_mode();
  dz::QX_NEWVETO("CONNECT");
  dz::QX_VTYPE("GENERAL");
  // In veto mode the circuit, branch and resistance calls fill fields 5 to 7 of the last veto
  // instead of creating anything.
  dz::QX_NEWCIRCUIT("SYS_C1");
  dz::QX_NEWBRANCH("B1");
  dz::QX_NRESIS("R1");
  dz::QX_NEWCHANNEL("IN");
  dz::QX_CHTYPE("Input");
  // The same three calls serve two tables: in veto mode they fill fields 5 to 7 of the channel,
  // and in connection mode, further down, fields 9 to 11 of the connection.
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("P");
  connection_mode();
  dz::QX_NEWCONNECTION("MYCON");
  dz::QX_CONTYPE(1);
  // QX_CONSET writes field k + 4, so 1 to 4 reach fields 5 to 8 and 8 reaches field 12.
  dz::QX_CONSET("IN", 1);
  dz::QX_CONSET("OUT", 2);
  dz::QX_CONSET("s1", 3);
  dz::QX_CONSET("s2", 4);
  dz::QX_NEWATOM("DATA");
  dz::QX_NEWSHELL("K");
  dz::QX_NEWSUBSHELL("P");
  dz::QX_CONSET("MYCON", 8);
  dz::QX_CONSERVER("TCPIP");
  // A repeated target is appended again, so the list ends with two equal entries.
  dz::QX_CONSERVER("TCPIP");
  EXPECT_EQ(text_of(row(s::QX_VETOS, 1)), "{1, 1, \"CONNECT\", \"GENERAL\", \"SYS_C1\", \"B1\", \"R1\"}");
  EXPECT_EQ(text_of(row(s::QX_CHANNELS, 1)), "{1, 1, \"IN\", \"Input\", \"DATA\", \"K\", \"P\"}");
  EXPECT_EQ(text_of(row(s::QX_CONNECTIONS, 1)),
            "{1, 1, \"MYCON\", 1, \"IN\", \"OUT\", \"s1\", \"s2\", \"DATA\", \"K\", \"P\", \"MYCON\", "
            "{\"TCPIP\", \"TCPIP\"}}");
  // Nothing of the structure was created on the way.
  EXPECT_EQ(rows(s::QX_ATOMS) + rows(s::QX_SHELLS) + rows(s::QX_SUBSHELLS) + rows(s::QX_CIRCUITS), 0u);
}

TEST_F(MessagingDefTest, FillInsWriteTheActiveServersLastRow) {
  veto_mode();
  dz::QX_NEWVETO("V1");
  dz::QX_NEWCHANNEL("C1");
  connection_mode();
  dz::QX_NEWCONNECTION("N1");
  dz::QX_NEWSERVER("B", "Slave", "000");
  veto_mode();
  dz::QX_NEWVETO("W1");
  dz::QX_NEWVETO("W2");
  // Lands in W2, the last veto of server 2, and leaves V1 of server 1 and W1 as they were.
  dz::QX_VTYPE("GENERAL");
  EXPECT_EQ(text_of(row(s::QX_VETOS, 1)), "{1, 1, \"V1\", NIL, NIL, NIL, NIL}");
  EXPECT_EQ(text_of(row(s::QX_VETOS, 2)), "{2, 1, \"W1\", NIL, NIL, NIL, NIL}");
  EXPECT_EQ(text_of(row(s::QX_VETOS, 3)), "{2, 2, \"W2\", \"GENERAL\", NIL, NIL, NIL}");
  dz::QX_NEWSERVER("C", "Slave", "000");
  dz::QX_NEWCHANNEL("D1");
  // Server 1 owns channel row 1 and server 3 owns row 2. The type must go to row 1 although row 2
  // is last in the table.
  set_active(1);
  dz::QX_CHTYPE("Output");
  EXPECT_EQ(text_of(plat::at(row(s::QX_CHANNELS, 1), 4)), "\"Output\"");
  EXPECT_TRUE(plat::at(row(s::QX_CHANNELS, 2), 4).is_nil());
}

TEST_F(MessagingDefTest, ConsetAddressesAnyField) {
  connection_mode();
  dz::QX_NEWCONNECTION("N");
  dz::QX_CONSET("k-1", -1);  // field 3, the name
  dz::QX_CONSET(Value::list_of({"x"}), 9);  // field 13, the target list
  EXPECT_EQ(text_of(row(s::QX_CONNECTIONS, 1)), "{1, 1, \"k-1\", 0, 0, 0, 0, 0, 0, 0, 0, 0, {\"x\"}}");
  // Index -4 gives field 0 and 10 gives field 14, both outside the 13 fields. The fraction 1.5
  // raises the same error, while an index given as text is an argument error.
  for (double k : {-4.0, 10.0, 1.5}) EXPECT_EQ(expect_error([&] { dz::QX_CONSET("v", k); }).gen(), plat::EG_BOUND) << k;
  EXPECT_EQ(expect_error([] { dz::QX_CONSET("v", "1"); }).gen(), plat::EG_ARG);
}

TEST_F(MessagingDefTest, FillInsWithoutARowOrServerRaise) {
  struct Case {
    const char* what;
    // The mode and the active server for the call, where 0 means no server. The first five cases
    // have a server but no row to fill in.
    double f3, as;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"veto type", 3, 1, [] { dz::QX_VTYPE("T"); }},
      {"channel type", 3, 1, [] { dz::QX_CHTYPE("T"); }},
      {"connection type", 4, 1, [] { dz::QX_CONTYPE(1); }},
      {"connection field", 4, 1, [] { dz::QX_CONSET("x", 1); }},
      {"connection server", 4, 1, [] { dz::QX_CONSERVER("T"); }},
      {"veto without server", 3, 0, [] { dz::QX_NEWVETO("V"); }},
      {"channel without server", 3, 0, [] { dz::QX_NEWCHANNEL("C"); }},
      {"connection without server", 4, 0, [] { dz::QX_NEWCONNECTION("N"); }},
  };
  for (const Case& c : cases) {
    modes(4, 3, c.f3);
    set_active(c.as);
    EXPECT_EQ(expect_error(c.call).gen(), plat::EG_BOUND) << c.what;
  }
}

TEST_F(MessagingDefTest, TraceScreens) {
  struct Case {
    double f3;
    std::function<void()> make;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {3, [] { dz::QX_NEWVETO("STOP"); },
       {"", " Creating New VETO...", "", "", " VETO NAME       : STOP", " VETO ID         :          1"}},
      {3, [] { dz::QX_NEWCHANNEL("IN"); },
       {"", " Creating New CHANNEL...", "", "", " CHANNEL NAME       : IN", " CHANNEL ID         :          1"}},
      {4, [] { dz::QX_NEWCONNECTION("MYCON"); },
       {"", " Creating New CONNECTION...", "", "", " CONNECTION NAME       : MYCON",
        " CONNECTION ID         :          1"}},
  };
  tracing(true);
  int waits = 0;
  for (const Case& c : cases) {
    modes(4, 3, c.f3);
    c.make();
    // The whole screen is compared, so rows left over from the previous creation would fail here.
    EXPECT_EQ(con().rows(), c.rows);
    EXPECT_EQ(con().waits(), ++waits);
  }
  dz::QX_CONSET("x", 1);  // fill-ins show nothing
  EXPECT_EQ(con().waits(), waits);
  veto_mode();
  EXPECT_EQ(expect_error([] { dz::QX_NEWVETO(Value()); }).gen(), plat::EG_ARG);
  // The error comes after the row is added and counted, so the failed call still leaves a second
  // veto.
  EXPECT_EQ(rows(s::QX_VETOS), 2u);
  EXPECT_TRUE(dz::QX_VETOSC().identical(2.0));
}

// ---- Selecting the current connection ----

class SelectConnectionTest : public MessagingDefTest {
 protected:
  static void connection(const char* name, const char* atom, const char* shell, const char* sub,
                         const char* electron) {
    // The mode must be set first, or the atom, shell and subshell calls would not fill this
    // connection's fields 9 to 11. Index 8 then fills field 12, and with that all four fields the
    // selection compares hold text.
    connection_mode();
    dz::QX_NEWCONNECTION(name);
    dz::QX_NEWATOM(atom);
    dz::QX_NEWSHELL(shell);
    dz::QX_NEWSUBSHELL(sub);
    dz::QX_CONSET(electron, 8);
  }
  static Value cur() { return dz::sysmem(dz::CUR_CONN); }
};

// Each argument must be a prefix of its field, ignoring case, and an empty one matches any text.
// The first matching row wins whatever its server: "MYCON" picks row 1, "MYCONNECTION", although
// row 2 equals it exactly and server B is active. The cases run in order, since the two failing
// ones expect the 3 left by the case before them.
TEST_F(SelectConnectionTest, FirstPrefixMatchOfAnyServer) {
  connection("ONE", "DATA", "K", "P", "MYCONNECTION");
  dz::QX_NEWSERVER("B", "Slave", "000");
  connection("TWO", "DATA", "K", "P", "MYCON");
  connection("THREE", "Data", "k", "q", "other");
  struct Case {
    const char *atom, *shell, *sub, *name;
    bool found;
    double row;
  };
  const Case cases[] = {
      {"", "", "", "", true, 1},
      {"data", "k", "p", "my", true, 1},
      {"DATA", "K", "P", "MYCON", true, 1},
      {"DATA", "K", "Q", "", true, 3},
      {"data", "k", "q", "OTHER", true, 3},
      {" DATA", "K", "P", "", false, 3},  // nothing trimmed: CUR_CONN keeps its value
      {"DATA", "K", "P", "MYCONX", false, 3},
  };
  for (const Case& c : cases) {
    Value got = dz::QX_SCC(c.atom, c.shell, c.sub, c.name);
    EXPECT_TRUE(got.identical(c.found)) << c.atom << "/" << c.name;
    EXPECT_TRUE(cur().identical(c.row)) << c.atom << "/" << c.name;
  }
}

TEST_F(SelectConnectionTest, EmptyTableGivesFalse) {
  EXPECT_TRUE(dz::QX_SCC("", "", "", "").identical(false));
  EXPECT_TRUE(cur().identical(0.0));
}

TEST_F(SelectConnectionTest, UnnamedElectronFieldsRaiseWhenReached) {
  connection_mode();
  dz::QX_NEWCONNECTION("BARE");  // fields 9-12 still hold the number 0
  EXPECT_EQ(expect_error([] { dz::QX_SCC("", "", "", ""); }).gen(), plat::EG_ARG);
  // Only the fields before a failing one are reached.
  plat::at(row(s::QX_CONNECTIONS, 1), 9) = "X";
  // "Y" already fails against "X" in field 9, so the numbers in fields 10 to 12 are not looked at.
  // "X" matches, and the comparison goes on to the number in field 10 and raises.
  EXPECT_TRUE(dz::QX_SCC("Y", "", "", "").identical(false));
  EXPECT_EQ(expect_error([] { dz::QX_SCC("X", "", "", ""); }).gen(), plat::EG_ARG);
  EXPECT_EQ(expect_error([] { dz::QX_SCC(5, "", "", ""); }).gen(), plat::EG_ARG);
}

}  // namespace
}  // namespace dztest
