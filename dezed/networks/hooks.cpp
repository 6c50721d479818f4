// Event hooks: 23 process-wide event slots (14 data, 6 code, 3 veto
// events), each a list of hooks {resistance address, server kind, network
// name, server index}. Event servers register themselves for the slots of
// their kinds when fired on; application code fires a slot, which calls
// every hook of the active server's network, each as its own server. A
// hook refuses the event by clearing the allow flag. The library itself
// fires no slot.
#include <array>
#include <string>

#include "dezed/circuits/circuits.h"
#include "dezed/lookup.h"
#include "dezed/messaging/in_memory.h"
#include "dezed/networks/networks.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"

namespace dz {

namespace {

constexpr int kSlots = EventSlots::COUNT;

// The handler address of each slot (slot n at index n - 1), stored exactly
// as written; the call compares addresses without regard to case.
constexpr std::array<const char*, kSlots> kAddresses = {
    "Circuits\\networks_data_events\\Atoms_Events\\atom_open",
    "Circuits\\networks_data_events\\Atoms_Events\\atom_close",
    "Circuits\\networks_data_events\\Shells_Events\\shell_open",
    "Circuits\\networks_data_events\\Shells_Events\\shell_close",
    "Circuits\\networks_data_events\\SubShells_Events\\subshell_open",
    "Circuits\\networks_data_events\\SubShells_Events\\subshell_close",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_add",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_delete",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_read",
    "Circuits\\networks_data_events\\SubShells_Events\\electron_change",
    "Circuits\\networks_data_events\\Vessels_Events\\vessel_open",
    "Circuits\\networks_data_events\\Vessels_Events\\vessel_close",
    "Circuits\\networks_data_events\\Reactions_Events\\Reaction_open",
    "Circuits\\networks_data_events\\Reactions_Events\\Reaction_close",
    "Circuits\\networks_Code_events\\Circuit_Events\\Circuit_Start",
    "Circuits\\networks_Code_events\\Circuit_Events\\Circuit_end",
    "Circuits\\networks_Code_events\\Branch_Events\\Branch_Start",
    "Circuits\\networks_Code_events\\Branch_Events\\Branch_end",
    "Circuits\\networks_Code_events\\Resistances_Events\\Resistance_Start",
    "Circuits\\networks_Code_events\\Resistances_Events\\Resistance_end",
    "Circuits\\networks_veto_events\\Veto_Events\\Veto_request",
    "Circuits\\networks_veto_events\\Veto_Events\\Veto_accepted",
    "Circuits\\networks_veto_events\\Veto_Events\\Veto_refused"};

// The slot number checked against the fixed 1 to 23, whatever length the
// application may have given the slot table.
double slot_number(const Value& slot, const char* op) {
  double n = slot.as_num(op);
  if (!(n >= 1 && n <= kSlots) || static_cast<double>(static_cast<int>(n)) != n)
    plat::bound_error(op);
  return n;
}

// The slot's hook list, read afresh: a hook may replace the tables.
Value& hooks_of(double slot) { return plat::at(tbl(sym::QX_QXSYS), slot); }

// The removal compare: texts by prefix (exact characters, an empty given
// text matches every text); anything else by value. A text against a
// number raises.
bool begins_with(const Value& stored, const Value& given) {
  if (stored.is_text() && given.is_text()) return text_matches(stored.str(), given.str(), kRawPrefix);
  return plat::equals(stored, given);
}

// Registers the active server for slots first..last, in increasing order,
// under its kind and the network being built.
void register_slots(int first, int last) {
  for (int slot = first; slot <= last; ++slot) {
    Value kind = QX_SERTYPE();
    Value network = sysmem(NET_NAME);
    QX_SYSADD(static_cast<double>(slot), kAddresses[slot - 1], kind, network);
  }
}

}  // namespace

Value QX_SYSON_body(plat::Args) { sysmem(HOOKS_ON) = true; return Value(); }
Value QX_SYSOFF_body(plat::Args) { sysmem(HOOKS_ON) = false; return Value(); }
Value QX_SYSSTATUS_body(plat::Args) { return sysmem(HOOKS_ON); }
Value QX_SFON_body(plat::Args) { sysmem(HOOK_ALLOW) = true; return Value(); }
Value QX_SFOFF_body(plat::Args) { sysmem(HOOK_ALLOW) = false; return Value(); }

// Values as passed; an equal hook may already be there.
Value QX_SYSADD_body(plat::Args a) {
  double slot = slot_number(a[0], "QX_SYSADD slot");
  plat::append(hooks_of(slot), Value::list_of({a[1], a[2], a[3], active()}));
  return Value();
}

// Every hook is tested once; after a removal the next hook has moved up
// into the same place. The registering server is not compared, so the
// matching hooks of every server go.
Value QX_SYSDEL_body(plat::Args a) {
  double slot = slot_number(a[0], "QX_SYSDEL slot");
  const Value& address = a[1];
  const Value& kind = a[2];
  const Value& network = a[3];
  for (std::size_t i = 1; i <= plat::len(hooks_of(slot));) {
    const Value& hook = plat::at(hooks_of(slot), i);
    bool match = begins_with(plat::at(hook, EventHook::ADDRESS), address) &&
                 plat::equals(plat::at(hook, EventHook::KIND), kind) &&
                 begins_with(plat::at(hook, EventHook::NETWORK), network);
    if (match) plat::remove_at(hooks_of(slot), static_cast<double>(i));
    else ++i;
  }
  return Value();
}

// The answer is the allow flag left by the last hook that ran, true when
// none ran. The switch is tested once, before the first hook; the slot's
// length is read at each step, so a hook registered by a running hook is
// reached in the same firing.
Value QX_SYSRUN_body(plat::Args a) {
  Value answer = true;
  const Value& on = sysmem(HOOKS_ON);
  if (!(on.is_logical() && on.log())) return answer;
  double slot = slot_number(a[0], "QX_SYSRUN slot");
  // Network names trimmed and upper-cased, whole.
  Needle net(QX_GETNETNAME(), kKey, "network name", "hook network name");
  net.prepare();
  for (std::size_t i = 1; i <= plat::len(hooks_of(slot)); ++i) {
    const Value& hook = plat::at(hooks_of(slot), i);
    if (!net.matches(plat::at(hook, EventHook::NETWORK))) continue;
    // Held: the hook's function may rewrite or remove its row.
    Value address = plat::at(hook, EventHook::ADDRESS);
    {
      ActiveFor as(plat::at(hook, EventHook::SERVER).as_num("hook server"));
      QX_CALLR(address);
    }
    answer = sysmem(HOOK_ALLOW);
    sysmem(HOOK_ALLOW) = true;
  }
  return answer;
}

Value QX_SRDATA_body(plat::Args) { register_slots(EventSlots::DATA_FIRST, EventSlots::DATA_LAST); return Value(); }
Value QX_SRCODE_body(plat::Args) { register_slots(EventSlots::CODE_FIRST, EventSlots::CODE_LAST); return Value(); }
Value QX_SRVETO_body(plat::Args) { register_slots(EventSlots::VETO_FIRST, EventSlots::VETO_LAST); return Value(); }

}  // namespace dz
