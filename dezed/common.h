// The framework's shared state: the public variables that hold its tables,
// the slots of the state block and the fields of a server row.
//
// Framework code reads every table through its variable, afresh at each
// use: the application may assign them by name and a second QX_ON replaces
// them all. The Symbols are interned once, so a read is a pointer step.
#pragma once

#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/core/value.h"

namespace dz {

using plat::Value;

// ---- Variables created by QX_ON, in their order of creation ----
#define DZ_TABLE_VARS(X)                                                   \
  X(QX_VISIBLE) X(QX_SERVERS) X(QX_AS) X(QX_FLAG) X(QX_FLAG2) X(QX_FLAG3)  \
  X(QX_RESISTANCES) X(QX_ATOMS) X(QX_SHELLS) X(QX_SUBSHELLS) X(QX_VARS)    \
  X(QX_VESSELS) X(QX_VSATOMS) X(QX_REACTIONS) X(QX_RITEMS) X(QX_CIRCUITS)  \
  X(QX_BRANCHES) X(QX_RES) X(QX_VETOS) X(QX_CHANNELS) X(QX_CONNECTIONS)    \
  X(QX_SYSMEM) X(QX_QXSYS) X(QX_NETS) X(QX_VDFSA) X(QX_AREAS) X(QX_IDLE)   \
  X(QX_CLASSES) X(QX_OBJECTS) X(QX_SAP) X(QX_ESRES) X(QX_ESGOAL) X(QX_ESSTEP)

namespace sym {
#define DZ_SYM(name) inline plat::Symbol* const name = plat::intern(#name);
DZ_TABLE_VARS(DZ_SYM)
#undef DZ_SYM
}  // namespace sym

// The table or variable, read afresh (raises when QX_ON has not run).
inline Value& tbl(plat::Symbol* s) {
  if (Value* c = s->cell()) [[likely]] return *c;
  return plat::var(s);  // names no variable: raises
}

// ---- State block slots (QX_SYSMEM) ----
enum Slot : int {
  SEL_ATOM = 1, SEL_SHELL, SEL_SUBSHELL, ELIST, ELIST_POS, ELIST_VAR, VDF_NAME, VDF_AREA,
  VDF_FIELDS, DET_ATOMID, DET_SHELLID, DET_SUBSHELLID, REC_NO, REC_COUNT, DATA_ATOMID,
  DATA_SHELLID, DATA_SUBSHELLID, SEARCH_FOUND, SEARCH_COND, RUN_CIRCUIT, RUN_BRANCH, RUN_RES,
  CUR_CONN, CONN_TARGETS, SENDER_NAME, SENDER_TYPE, SENDER_EIGEN, LINK_LEVEL, SHARED_FOLDER,
  HOOKS_ON, NET_TYPE, NET_NAME, HOOK_ALLOW, NET_START1, NET_START2, NET_START3, NET_START4,
  SAVED_ALIAS, SAVED_RECNO, SHARED_FILE_OPEN, SHARED_FILE_ALIAS, IN_POLL, GATEWAY_ON,
  GATEWAY_BOUND, VS_ATOMS, VS_POS, RX_VESSELS, RX_ATOMS, RX_SHELLS, RX_SUBSHELLS, RX_VPOS,
  RX_APOS, RX_SPOS, RX_SSPOS,
  SYSMEM_SLOTS = RX_SSPOS
};
static_assert(SYSMEM_SLOTS == 54);

inline Value& sysmem(int slot) { return plat::at(tbl(sym::QX_SYSMEM), slot); }

// ---- Server row fields (QX_SERVERS) ----
enum ServerField : int {
  SRV_NAME = 1, SRV_TYPE, SRV_EIGEN, ATOM_COUNT, SHELL_COUNT, SUBSHELL_COUNT, ELECTRON_COUNT,
  VESSEL_COUNT, REACTION_COUNT, CIRCUIT_COUNT, BRANCH_COUNT, RES_COUNT, VETO_COUNT,
  CHANNEL_COUNT, CONN_COUNT, SHUTDOWN_FLAG, RESTART_FLAG, WALK_DIR, WORK_CIRCUIT, WORK_BRANCH,
  INPUT_CHANNEL, CONN_ACCEPTED, RECEIVING_VETO, SENDING_VETO, EVENT_KIND, RECEIVED_VETO,
  MSG_CURSOR, PENDING_CONNECT, ACCEPTED_LIST, CONN_RECNO, FIRST_POLL, MAIN_RES, CLASS_COUNT,
  OBJECT_COUNT, WITH_OBJECT, WITH_OBJECT_ID, IN_METHOD, THIS_OBJECT,
  SERVER_FIELDS = THIS_OBJECT
};
static_assert(SERVER_FIELDS == 38);

// The active server's index as stored (the application may assign any value).
inline Value& active() { return tbl(sym::QX_AS); }
// The server index last found whole and in range, and its row position:
// the same index read again (every shutdown test reads QX_AS) then needs
// only the length test, not the conversion of the number afresh.
struct ServerPos {
  double index = -1;  // never a valid index
  std::size_t pos = 0;
};
inline ServerPos g_server_pos;
inline void reset_server_pos() { g_server_pos = ServerPos{}; }  // one of dezed/resets.h

// A server row by index; index 0 or past the end raises the bound error.
inline Value& server_row(const Value& index) {
  double i = index.as_num("server index");
  const Value& servers = tbl(sym::QX_SERVERS);
  if (i == g_server_pos.index && servers.is_list()) [[likely]] {
    auto& rows = servers.list_rep()->items;
    if (g_server_pos.pos <= rows.size()) [[likely]] return rows[g_server_pos.pos - 1];
  }
  Value& row = plat::at(servers, i);  // raises for a bad index
  g_server_pos = ServerPos{i, static_cast<std::size_t>(i)};
  return row;
}
inline Value& server_field(const Value& index, int field) { return plat::at(server_row(index), field); }
// The active server's row and one of its fields.
inline Value& active_row() { return server_row(active()); }
inline Value& active_field(int field) { return plat::at(active_row(), field); }

}  // namespace dz
