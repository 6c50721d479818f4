// Switching the framework on, servers, the id counter queries and the link
// level.
#include <string>

#include "dezed/rows.h"
#include "dezed/store/shared.h"
#include "dezed/store/store.h"
#include "dezed/store/trace.h"
#include "dezed/upcalls.h"

namespace dz {

namespace {

// The state block with its start values; every list slot a list of its own.
Value new_state_block() {
  Value block = Value::new_list(SYSMEM_SLOTS);
  for (int s = 1; s <= SYSMEM_SLOTS; ++s) plat::at(block, s) = 0.0;
  auto set = [&](std::initializer_list<int> slots, auto make) {
    for (int s : slots) plat::at(block, s) = make();
  };
  set({VDF_AREA, LINK_LEVEL}, [] { return Value(1.0); });
  set({VDF_NAME, SENDER_NAME, SENDER_TYPE, SENDER_EIGEN, SHARED_FOLDER, NET_NAME, NET_START1,
       NET_START2, NET_START3, NET_START4, SAVED_ALIAS, SHARED_FILE_ALIAS},
      [] { return Value(""); });
  set({HOOKS_ON, SHARED_FILE_OPEN, IN_POLL, GATEWAY_ON, GATEWAY_BOUND}, [] { return Value(false); });
  set({HOOK_ALLOW}, [] { return Value(true); });
  set({ELIST, VDF_FIELDS, CONN_TARGETS, VS_ATOMS, RX_VESSELS, RX_ATOMS, RX_SHELLS, RX_SUBSHELLS},
      [] { return Value::new_list(); });
  return block;
}

Value new_event_slots() {
  Value slots = Value::new_list();
  for (int i = 0; i < EventSlots::COUNT; ++i) plat::append(slots, Value::new_list());
  return slots;
}

// The value a variable holds right after QX_ON.
Value start_value(plat::Symbol* s) {
  if (s == sym::QX_VISIBLE) return false;
  if (s == sym::QX_AS || s == sym::QX_FLAG || s == sym::QX_FLAG2 || s == sym::QX_FLAG3) return 0.0;
  if (s == sym::QX_SYSMEM) return new_state_block();
  if (s == sym::QX_QXSYS) return new_event_slots();
  return Value::new_list();
}

// A new server row: the three texts as given, then the start values.
Value new_server_row(const Value& name, const Value& type, const Value& eigen) {
  Value row = Value::new_list(SERVER_FIELDS);
  for (int f = 1; f <= SERVER_FIELDS; ++f) plat::at(row, f) = 0.0;
  plat::at(row, SRV_NAME) = name;
  plat::at(row, SRV_TYPE) = type;
  plat::at(row, SRV_EIGEN) = eigen;
  plat::at(row, WALK_DIR) = 1.0;
  for (int f : {SHUTDOWN_FLAG, RESTART_FLAG, CONN_ACCEPTED, IN_METHOD}) plat::at(row, f) = false;
  plat::at(row, FIRST_POLL) = true;
  for (int f : {INPUT_CHANNEL, RECEIVING_VETO, SENDING_VETO, RECEIVED_VETO, MAIN_RES, WITH_OBJECT,
                THIS_OBJECT})
    plat::at(row, f) = "";
  plat::at(row, ACCEPTED_LIST) = Value::new_list();
  return row;
}

}  // namespace

// A shared file left open by the state being replaced is closed first:
// its alias would otherwise stay taken and the next open of it fail.
static void close_open_shared_file() {
  plat::Symbol* s = sym::QX_SYSMEM;
  if (!s->exists()) return;
  const Value& block = plat::var(s);
  if (!block.is_list() || plat::len(block) < SHARED_FILE_OPEN) return;
  const Value& open = plat::at(block, SHARED_FILE_OPEN);
  if (open.is_logical() && open.log()) QX_CVFILE();
}

Value QX_ON_body(plat::Args) {
  close_open_shared_file();
  // Declared public in their order of creation; an existing variable of
  // the name is reused and gets its start value.
#define DZ_START(name)                \
  plat::declare_public(sym::name);    \
  plat::assign(sym::name, start_value(sym::name));
  DZ_TABLE_VARS(DZ_START)
#undef DZ_START
  return Value();
}

Value QX_NEWSERVER_body(plat::Args a) {
  Value& servers = tbl(sym::QX_SERVERS);
  plat::append(servers, new_server_row(a[0], a[1], a[2]));
  double index = static_cast<double>(plat::len(servers));
  active() = index;
  if (plat::num_eq(sysmem(LINK_LEVEL), 2, "link level")) register_server_shared(a[0], a[1], a[2]);
  if (trace::visible()) {
    const Value& row = server_row(index);
    using trace::Kind;
    auto f = [&](int field) { return plat::at(row, field); };
    trace::show(" Creating New Server...",
                {{" SERVER NAME                : ", f(SRV_NAME), Kind::Text},
                 {" SERVER TYPE                : ", f(SRV_TYPE), Kind::Text},
                 {" SERVER EIGENVALUE          : ", f(SRV_EIGEN), Kind::Text},
                 {" ATOMS NUMBER               : ", f(ATOM_COUNT), Kind::Number},
                 {" SHELLS NUMBER              : ", f(SHELL_COUNT), Kind::Number},
                 {" SUBSHELLS NUMBER           : ", f(SUBSHELL_COUNT), Kind::Number},
                 {" ELECTRONS NUMBER           : ", f(ELECTRON_COUNT), Kind::Number},
                 {" VESSELS NUMBER             : ", f(VESSEL_COUNT), Kind::Number},
                 {" REACTIONS NUMBER           : ", f(REACTION_COUNT), Kind::Number},
                 {" CIRCUITS NUMBER            : ", f(CIRCUIT_COUNT), Kind::Number},
                 {" BRANCHES NUMBER            : ", f(BRANCH_COUNT), Kind::Number},
                 {" RESISTANCES NUMBER         : ", f(RES_COUNT), Kind::Number},
                 {" VETOS NUMBER               : ", f(VETO_COUNT), Kind::Number},
                 {" CHANNELS NUMBER            : ", f(CHANNEL_COUNT), Kind::Number},
                 {" CONNECTIONS NUMBER         : ", f(CONN_COUNT), Kind::Number}});
  }
  return Value();
}

// ---- Counter queries: one id counter of the active server ----
#define DZ_COUNTER(cname, field) \
  Value cname##_body(plat::Args) { return active_field(field); }
DZ_COUNTER(QX_AC, ATOM_COUNT)
DZ_COUNTER(QX_SC, SHELL_COUNT)
DZ_COUNTER(QX_SSC, SUBSHELL_COUNT)
DZ_COUNTER(QX_EC, ELECTRON_COUNT)
DZ_COUNTER(QX_VC, VESSEL_COUNT)
DZ_COUNTER(QX_RC, REACTION_COUNT)
DZ_COUNTER(QX_CC, CIRCUIT_COUNT)
DZ_COUNTER(QX_BC, BRANCH_COUNT)
DZ_COUNTER(QX_RESC, RES_COUNT)
DZ_COUNTER(QX_VETOSC, VETO_COUNT)
DZ_COUNTER(QX_CHC, CHANNEL_COUNT)
DZ_COUNTER(QX_CONC, CONN_COUNT)
#undef DZ_COUNTER

// ---- Link level ----

Value QX_SVSL_body(plat::Args a) {
  double level = plat::text_to_number(a[0].as_str("link level"));
  sysmem(LINK_LEVEL) = level;
  if (level == 3) {
    // Level 3 is level 2 with the gateway client on the active server.
    sysmem(LINK_LEVEL) = 2.0;
    sysmem(GATEWAY_ON) = true;
    upcalls.gateway_start();
  }
  return Value();
}

Value QX_GVSL_body(plat::Args) { return sysmem(LINK_LEVEL); }

}  // namespace dz
