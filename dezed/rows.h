// The field numbers of every table's rows, and the values some fields take.
//
// The application reads and indexes the tables by name, so the order of
// the fields in each row is part of the interface: each layout is written
// here once and every reader and writer names its fields from here. (The
// server row and the state block are in dezed/common.h.) Fields are 1-based,
// as plat::at takes them: plat::at(row, VetoRow::NAME).
#pragma once

#include <string_view>

namespace dz {

// The server index (the row number of the server in QX_SERVERS) is the
// first field of every row that a server owns.
inline constexpr int kServerIndexField = 1;

// ---- Element store (QX_ATOMS, QX_SHELLS, QX_SUBSHELLS, QX_VARS) ----
struct AtomRow {
  enum : int { SERVER = 1, ID, NAME };
};
struct ShellRow {
  enum : int { SERVER = 1, ATOM, ID, NAME };
};
struct SubshellRow {
  enum : int { SERVER = 1, ATOM, SHELL, ID, NAME };
};
struct ElectronRow {
  enum : int { SERVER = 1, ATOM, SHELL, SUBSHELL, ID, TYPE, NAME, VALUE };
};
// Electron types (ElectronRow::TYPE).
inline constexpr double kVariable = 1, kDatablock = 2, kReference = 3;
// The name the framework gives the DATABLOCK electrons it creates.
inline constexpr std::string_view kDataBlockName = "DATA_BLOCK";

// ---- Vessels and reactions (QX_VESSELS, QX_VSATOMS, QX_REACTIONS, QX_RITEMS) ----
struct VesselRow {
  enum : int { SERVER = 1, ID, NAME };
};
struct VesselMemberRow {
  enum : int { SERVER = 1, VESSEL, ATOM };  // ATOM: an atom name
};
struct ReactionRow {
  enum : int { SERVER = 1, ID, NAME };
};
struct ReactionItemRow {
  enum : int { SERVER = 1, REACTION, TYPE, NAME };
};
// Reaction item types (ReactionItemRow::TYPE).
struct ItemType {
  enum : int { VESSEL = 1, ATOM, SHELL, SUBSHELL, COUNT = SUBSHELL };
};

// ---- Circuit engine (QX_CIRCUITS, QX_BRANCHES, QX_RES, QX_RESISTANCES, QX_IDLE) ----
struct CircuitRow {
  enum : int { SERVER = 1, ID, NAME, MAIN, SWITCH };
};
struct BranchRow {
  enum : int { SERVER = 1, CIRCUIT, ID, NAME, PARALLEL, SWITCH };
};
// A circuit resistance (QX_RES).
struct ResistanceRow {
  enum : int { SERVER = 1, CIRCUIT, BRANCH, ID, NAME };
};
// A resistance binding (QX_RESISTANCES): the call text bound to an address.
struct BindingRow {
  enum : int { SERVER = 1, CALL, ADDRESS };
};
struct IdleRow {
  enum : int { SERVER = 1, ADDRESS };
};

// ---- Server messaging (QX_VETOS, QX_CHANNELS, QX_CONNECTIONS) ----
struct VetoRow {
  enum : int { SERVER = 1, ID, NAME, TYPE, HANDLER_CIRCUIT, HANDLER_BRANCH, HANDLER_RES };
};
struct ChannelRow {
  enum : int { SERVER = 1, ID, NAME, TYPE, ATOM, SHELL, SUBSHELL };  // ATOM..SUBSHELL: names
};
// INPUT and OUTPUT are channel names; ATOM to ELECTRON the names of the
// connection electron; TARGETS the list of target server names.
struct ConnectionRow {
  enum : int {
    SERVER = 1, ID, NAME, TYPE, INPUT, OUTPUT, SPARE1, SPARE2, ATOM, SHELL, SUBSHELL, ELECTRON, TARGETS,
    FIELDS = TARGETS
  };
};
// QX_CONSET(value, k) writes field TYPE + k of the connection: the k that
// writes `field`.
constexpr double conset_k(int field) { return field - ConnectionRow::TYPE; }

// ---- Networks and event hooks (QX_NETS, QX_QXSYS) ----
struct NetworkRow {
  enum : int { NAME = 1, TYPE, MEMBERS };
};
struct NetworkMember {
  enum : int { NAME = 1, KIND, EIGEN };
};
// An event hook in a slot of QX_QXSYS.
struct EventHook {
  enum : int { ADDRESS = 1, KIND, NETWORK, SERVER };
};
// The slots of QX_QXSYS: data events, then code events, then veto events.
struct EventSlots {
  enum : int {
    DATA_FIRST = 1, DATA_LAST = 14, CODE_FIRST = 15, CODE_LAST = 20, VETO_FIRST = 21, VETO_LAST = 23,
    COUNT = VETO_LAST
  };
};
// Server kinds, from a server's type text (0 for any other text).
struct ServerKind {
  enum Kind : int {
    NONE = 0, PROCEDURE, CLASS, SLAVE, MASTER, NETWORK, CONNECTION, DATA, CODE, VETO, SUPER_DATA, SUPER_CODE,
    SUPER_VETO, KORVANT, COUNT = KORVANT
  };
};

// ---- Values of server row fields (dezed/common.h) ----
// EVENT_KIND: the event a receiving veto handles.
struct EventKind {
  enum : int { CONNECT = 1, DATA, VETO };
};
// WALK_DIR, for the resistances of each branch, by the call that sets it.
struct WalkDir {
  enum : int {
    DOWN = 1,     // first to last (QX_SDDOWN)
    UP,           // last to first (QX_SDUP)
    DOWN_UP,      // first to last, then last to first (QX_SDDU)
    UP_DOWN       // QX_SDUD; walked as UP
  };
};

// ---- Object layer (QX_CLASSES, QX_OBJECTS) ----
struct ClassRow {
  // ATTRS: "atom:shell:subshell" names; METHODS: "circuit\branch" names.
  enum : int { SERVER = 1, ID, NAME, PARENT, ATTRS, METHODS };
};
struct ObjectRow {
  enum : int { SERVER = 1, ID, NAME, CLASS_NAME, CLASS_ID, ENTRIES };
};
// An entry of an object's ENTRIES.
struct AttributeEntry {
  enum : int { NAME = 1, TYPE, WIDTH, VALUE };
};
// An object reference: the value {"OBJECT", object id}.
struct ObjectRef {
  enum : int { TAG = 1, ID, FIELDS = ID };
};

// ---- Gateway client (QX_SAP) ----
struct AccessPointRow {
  enum : int { NAME = 1, ADDRESS, PORT };
};

// ---- Virtual data files (QX_VDFSA, QX_AREAS, VDF_FIELDS) ----
// The names of the details subshell, then of the data subshell.
struct VdfDefinitionRow {
  enum : int { NAME = 1, DET_ATOM, DET_SHELL, DET_SUBSHELL, DATA_ATOM, DATA_SHELL, DATA_SUBSHELL };
};
struct AreaRow {
  enum : int { AREA = 1, NAME };
};
// A field descriptor of the open file (state block slot VDF_FIELDS).
struct FieldDescriptor {
  enum : int { NAME = 1, TYPE, WIDTH };
};

// ---- What the generic lookups rely on ----
// Every row a server owns begins with the server index.
static_assert(AtomRow::SERVER == kServerIndexField && ShellRow::SERVER == kServerIndexField &&
              SubshellRow::SERVER == kServerIndexField && ElectronRow::SERVER == kServerIndexField &&
              VesselRow::SERVER == kServerIndexField && VesselMemberRow::SERVER == kServerIndexField &&
              ReactionRow::SERVER == kServerIndexField && ReactionItemRow::SERVER == kServerIndexField &&
              CircuitRow::SERVER == kServerIndexField && BranchRow::SERVER == kServerIndexField &&
              ResistanceRow::SERVER == kServerIndexField && BindingRow::SERVER == kServerIndexField &&
              IdleRow::SERVER == kServerIndexField && VetoRow::SERVER == kServerIndexField &&
              ChannelRow::SERVER == kServerIndexField && ConnectionRow::SERVER == kServerIndexField &&
              ClassRow::SERVER == kServerIndexField && ObjectRow::SERVER == kServerIndexField);
// ... and is the fourth field of an event hook.
static_assert(EventHook::SERVER == 4);
// A path of elements (atom, shell, subshell; circuit, branch): after the
// server index each level's row holds the ids of the levels above it, in
// order, then its own id and its name.
static_assert(AtomRow::ID == 2 && AtomRow::NAME == 3);
static_assert(ShellRow::ATOM == 2 && ShellRow::ID == 3 && ShellRow::NAME == 4);
static_assert(SubshellRow::ATOM == 2 && SubshellRow::SHELL == 3 && SubshellRow::ID == 4 && SubshellRow::NAME == 5);
static_assert(CircuitRow::ID == 2 && CircuitRow::NAME == 3);
static_assert(BranchRow::CIRCUIT == 2 && BranchRow::ID == 3 && BranchRow::NAME == 4);
// The run loop's walks (circuits/walk_rows.h) key circuit, branch and
// resistance rows by their first 1, 2 and 3 fields: server; circuit id;
// branch id.
static_assert(CircuitRow::SERVER == 1 && BranchRow::CIRCUIT == 2 && ResistanceRow::CIRCUIT == 2 &&
              ResistanceRow::BRANCH == 3);

}  // namespace dz
