// Atoms, shells, subshells and electrons, and what the same calls hand on
// in the other definition modes: vessel members, reaction items and the
// subshell names of the channel or connection being defined.
#include "dezed/rows.h"
#include "dezed/store/rows.h"
#include "dezed/store/store.h"
#include "dezed/store/trace.h"
#include "dezed/upcalls.h"

namespace dz {

namespace {

using trace::Kind;

// Veto-and-channel mode: the channel being defined gets one subshell name,
// in `channel_field`. Connection mode: the connection being defined gets
// it, in `connection_field`, through QX_CONSET.
void fill_channel_or_connection(const Value& name, int channel_field, int connection_field) {
  // A later call for the same field overwrites the name, and the server's earlier channels stay as
  // they are. With no channel of its own yet, the server gets a raise here.
  if (flag_is(sym::QX_FLAG3, 3)) plat::at(last_own_row(sym::QX_CHANNELS, "channel"), channel_field) = name;
  if (flag_is(sym::QX_FLAG3, 4)) upcalls.fill_connection(name, conset_k(connection_field));
}

// The id is drawn before the row is built, so with no active server the raise comes before
// anything is appended.
void new_atom(const Value& name) {
  double id = next_id(ATOM_COUNT);
  Value row = row_of({active(), id, name});
  plat::append(tbl(sym::QX_ATOMS), row);
  if (trace::visible())
    trace::show(" Creating New ATOM...", {{" ATOM NAME                : ", plat::at(row, AtomRow::NAME), Kind::Text},
                                          {" ATOM ID                  : ", plat::at(row, AtomRow::ID), Kind::Number}});
}

// A member has no id of its own. It takes the vessel counter as it stands, without advancing it,
// and so belongs to the vessel numbered last.
void new_vessel_member(const Value& name) {
  Value row = row_of({active(), active_field(VESSEL_COUNT), name});
  plat::append(tbl(sym::QX_VSATOMS), row);
  if (trace::visible())
    trace::show(" Adding New ATOM TO VESSEL...",
                {{" ATOM NAME                  : ", plat::at(row, VesselMemberRow::ATOM), Kind::Text},
                 {" VESSEL ID                  : ", plat::at(row, VesselMemberRow::VESSEL), Kind::Number}});
}

// The parent is whatever atom was numbered last: once atom 2 exists, a new shell goes to atom 2
// and can no longer be given to atom 1. A new atom does not restart the shell counter, so if atom
// 1 has shells 1 and 2, the first shell of atom 2 gets id 3.
void new_shell(const Value& name) {
  double id = next_id(SHELL_COUNT);
  Value row = row_of({active(), active_field(ATOM_COUNT), id, name});
  plat::append(tbl(sym::QX_SHELLS), row);
  if (trace::visible())
    trace::show(" Creating New SHELL...", {{" ATOM ID                : ", plat::at(row, ShellRow::ATOM), Kind::Number},
                                           {" SHELL ID               : ", plat::at(row, ShellRow::ID), Kind::Number},
                                           {" SHELL NAME             : ", plat::at(row, ShellRow::NAME), Kind::Text}});
}

// Atom and shell ids are read from two separate counters, not from the shell's row. The calls must
// therefore come in the order atom, shell, subshell for the two to belong together.
void new_subshell(const Value& name) {
  double id = next_id(SUBSHELL_COUNT);
  Value row = row_of({active(), active_field(ATOM_COUNT), active_field(SHELL_COUNT), id, name});
  plat::append(tbl(sym::QX_SUBSHELLS), row);
  if (trace::visible())
    trace::show(" Creating New SUBSHELL...",
                {{" ATOM ID                : ", plat::at(row, SubshellRow::ATOM), Kind::Number},
                 {" SHELL ID               : ", plat::at(row, SubshellRow::SHELL), Kind::Number},
                 {" SUBSHELL ID            : ", plat::at(row, SubshellRow::ID), Kind::Number},
                 {" SUBSHELL NAME          : ", plat::at(row, SubshellRow::NAME), Kind::Text}});
}

std::optional<std::string_view> electron_title(const Value& type) {
  // The type is stored as the caller gave it and may be a text or no value at all, so it is tested
  // before it is read as a number.
  if (type.is_number()) {
    if (type.num() == kVariable) return " Creating New ELECTRON(VARIABLE)...";
    if (type.num() == kDatablock) return " Creating New ELECTRON(DATABLOCK)...";
    if (type.num() == kReference) return " Creating New ELECTRON(REFRENCE)...";
  }
  return std::nullopt;  // any other type: the screen has no title line
}

void new_electron(const Value& name, const Value& type, const Value& value) {
  double id = next_id(ELECTRON_COUNT);
  // The row holds type before name, the reverse of the parameters. The three parent ids are the
  // current counters, so an electron hangs under the latest atom, shell and subshell.
  Value row = row_of({active(), active_field(ATOM_COUNT), active_field(SHELL_COUNT), active_field(SUBSHELL_COUNT),
                      id, type, name, value});
  plat::append(tbl(sym::QX_VARS), row);
  if (trace::visible())
    trace::show(electron_title(plat::at(row, ElectronRow::TYPE)),
                {{" ATOM ID                : ", plat::at(row, ElectronRow::ATOM), Kind::Number},
                 {" SHELL ID               : ", plat::at(row, ElectronRow::SHELL), Kind::Number},
                 {" SUBSHELL ID            : ", plat::at(row, ElectronRow::SUBSHELL), Kind::Number},
                 {" ELECTRON ID            : ", plat::at(row, ElectronRow::ID), Kind::Number},
                 {" ELECTRON TYPE          : ", plat::at(row, ElectronRow::TYPE), Kind::Number},
                 {" ELECTRON NAME          : ", plat::at(row, ElectronRow::NAME), Kind::Text}});
}

}  // namespace

// QX_FLAG and QX_FLAG2 together choose what the name becomes. With QX_FLAG2 at 1, QX_FLAG 1 makes
// an atom and 2 a vessel member; with QX_FLAG2 at 2, any QX_FLAG below 4 makes a reaction item.
// With all three flags at 0, as QX_ON leaves them, the call stores nothing and raises nothing.
Value QX_NEWATOM_body(plat::Args a) {
  const Value& name = a[0];
  if (flag_below(sym::QX_FLAG, 4)) {
    if (flag_is(sym::QX_FLAG2, 1)) {
      if (flag_is(sym::QX_FLAG, 1))
        new_atom(name);
      else if (flag_is(sym::QX_FLAG, 2))
        new_vessel_member(name);
    } else if (flag_is(sym::QX_FLAG2, 2)) {
      QX_NEWRITEM(name, ItemType::ATOM);
    }
  }
  // Outside the test above because it depends on QX_FLAG3 alone, so it also runs when QX_FLAG is 4
  // or more.
  fill_channel_or_connection(name, ChannelRow::ATOM, ConnectionRow::ATOM);
  return Value();
}

Value QX_NEWSHELL_body(plat::Args a) {
  const Value& name = a[0];
  if (flag_below(sym::QX_FLAG, 4)) {
    // The two tests are independent, unlike the nested ones in QX_NEWATOM: QX_FLAG 1 with QX_FLAG2
    // 2 stores both a shell and a reaction item.
    if (flag_is(sym::QX_FLAG, 1)) new_shell(name);
    if (flag_is(sym::QX_FLAG2, 2)) QX_NEWRITEM(name, ItemType::SHELL);
  }
  fill_channel_or_connection(name, ChannelRow::SHELL, ConnectionRow::SHELL);
  return Value();
}

Value QX_NEWSUBSHELL_body(plat::Args a) {
  const Value& name = a[0];
  if (flag_below(sym::QX_FLAG, 4) && flag_is(sym::QX_FLAG, 1)) new_subshell(name);
  fill_channel_or_connection(name, ChannelRow::SUBSHELL, ConnectionRow::SUBSHELL);
  return Value();
}

Value QX_NEWVAR_body(plat::Args a) {
  // Two arguments store the text "NULL"; one stores no value (and no type).
  Value value = a.count() == 2 ? Value("NULL") : a[2];
  // QX_FLAG3 plays no part here, so an electron is never handed to a channel or connection.
  // Outside QX_FLAG 1 the arguments are dropped without a raise.
  if (flag_is(sym::QX_FLAG, 1)) new_electron(a[0], a[1], value);
  return Value();
}

}  // namespace dz
