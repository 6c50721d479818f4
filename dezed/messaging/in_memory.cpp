// Link-level-1 delivery: finding a target's server, its handlers and its
// input channel by linear scans in table order, and calling into it.
#include "dezed/messaging/in_memory.h"

#include "dezed/circuits/circuits.h"
#include "dezed/store/rows.h"

namespace dz::memlink {

namespace {

// Veto row fields 5 to 7 and channel row fields 5 to 7 (the handler, and
// the channel's atom, shell and subshell names).
constexpr int kVetoName = 3, kHandlerCircuit = 5, kHandlerBranch = 6, kHandlerRes = 7;
constexpr int kChannelName = 3, kChannelAtom = 5, kChannelShell = 6, kChannelSubshell = 7;

std::string upper_text(const Value& v, const char* what) { return plat::upper(v.as_str(what)); }

bool owned_by(const Value& row, double server) { return plat::equals(plat::at(row, 1), Value(server)); }

}  // namespace

double find_server(const Value& name) {
  const Value& servers = tbl(sym::QX_SERVERS);
  std::string wanted = plat::upper(plat::trim(name.as_str("server name")));
  for (std::size_t i = 1; i <= plat::len(servers); ++i) {
    const std::string& have = plat::at(servers, static_cast<double>(i), SRV_NAME).as_str("server name");
    if (plat::upper(plat::trim(have)) == wanted) return static_cast<double>(i);
  }
  return 0;
}

std::optional<std::string> veto_handler(double server, const Value& wanted) {
  const Value& vetos = tbl(sym::QX_VETOS);
  std::string needle;
  bool ready = false;  // the wanted name is converted at the first own veto
  for (std::size_t i = plat::len(vetos); i >= 1; --i) {
    const Value& row = plat::at(vetos, static_cast<double>(i));
    if (!owned_by(row, server)) continue;
    if (!ready) {
      needle = upper_text(wanted, "veto name");
      ready = true;
    }
    if (!plat::has_prefix(upper_text(plat::at(row, kVetoName), "veto name"), needle)) continue;
    return handler_address(row);
  }
  return std::nullopt;
}

std::string handler_address(const Value& row) {
  return "Circuits\\" + plat::at(row, kHandlerCircuit).as_str("veto handler circuit") + "\\" +
         plat::at(row, kHandlerBranch).as_str("veto handler branch") + "\\" +
         plat::at(row, kHandlerRes).as_str("veto handler resistance");
}

void call_receiving_veto(double server, double event_kind, const Value* veto_name) {
  ActiveFor as(server);
  server_field(server, EVENT_KIND) = event_kind;
  if (veto_name) server_field(server, RECEIVED_VETO) = *veto_name;
  Value receiving = server_field(server, RECEIVING_VETO);
  if (auto address = veto_handler(server, receiving)) QX_CALLR(*address);
}

void call_named_veto(double server, const Value& veto_name) {
  ActiveFor as(server);
  if (auto address = veto_handler(server, veto_name)) QX_CALLR(*address);
}

const Value* input_channel(double server) {
  const Value& channels = tbl(sym::QX_CHANNELS);
  std::string wanted;
  bool ready = false;
  for (std::size_t i = 1; i <= plat::len(channels); ++i) {
    const Value& row = plat::at(channels, static_cast<double>(i));
    if (!owned_by(row, server)) continue;
    if (!ready) {
      wanted = upper_text(server_field(server, INPUT_CHANNEL), "input channel");
      ready = true;
    }
    if (plat::has_prefix(upper_text(plat::at(row, kChannelName), "channel name"), wanted)) return &row;
  }
  return nullptr;
}

namespace {

// Field `id` of the first row of `table` owned by `server` whose parent
// ids (fields 2 .. 1 + parents.size()) equal `parents` and whose name (the
// field after the id) begins with `wanted` when upper-cased. No value when
// none matches, or when a parent id was itself not found.
Value first_id(plat::Symbol* table, const Value& server, std::initializer_list<const Value*> parents, int id,
               const std::string& wanted) {
  for (const Value* p : parents)
    if (p->is_nil()) return Value();
  const Value& rows = tbl(table);
  for (std::size_t i = 1; i <= plat::len(rows); ++i) {
    const Value& row = plat::at(rows, static_cast<double>(i));
    if (!plat::equals(plat::at(row, 1), server)) continue;
    bool same_parents = true;
    int f = 2;
    for (const Value* p : parents) same_parents = same_parents && plat::equals(plat::at(row, f++), *p);
    if (!same_parents) continue;
    if (plat::has_prefix(upper_text(plat::at(row, id + 1), "element name"), wanted)) return plat::at(row, id);
  }
  return Value();
}

constexpr double kDataBlockType = 2;

}  // namespace

ChannelIds channel_subshell_ids(const Value& channel) {
  // All three names are converted first: a name never filled in raises.
  std::string atom = upper_text(plat::at(channel, kChannelAtom), "input channel atom");
  std::string shell = upper_text(plat::at(channel, kChannelShell), "input channel shell");
  std::string subshell = upper_text(plat::at(channel, kChannelSubshell), "input channel subshell");
  // The channel's own server's rows; shells and subshells under the ids found.
  const Value& server = plat::at(channel, 1);
  ChannelIds ids;
  ids.atom = first_id(sym::QX_ATOMS, server, {}, 2, atom);
  ids.shell = first_id(sym::QX_SHELLS, server, {&ids.atom}, 3, shell);
  ids.subshell = first_id(sym::QX_SUBSHELLS, server, {&ids.atom, &ids.shell}, 4, subshell);
  return ids;
}

void store_in_input_channel(double server, const Value& data) {
  ActiveFor as(server);
  const Value* found = input_channel(server);
  if (!found) return;
  Value channel = *found;
  ChannelIds ids = channel_subshell_ids(channel);
  double id = next_id(ELECTRON_COUNT);
  plat::append(tbl(sym::QX_VARS), row_of({server, ids.atom, ids.shell, ids.subshell, id, kDataBlockType,
                                          "DATA_BLOCK", data}));
}

}  // namespace dz::memlink
