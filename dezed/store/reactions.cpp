// Reactions: named lists of items (vessels, atoms, shells, subshells),
// read back by activating one into four item lists with cursors.
#include "dezed/rows.h"
#include "dezed/store/cursor.h"
#include "dezed/store/rows.h"
#include "dezed/store/store.h"
#include "dezed/store/trace.h"

namespace dz {

namespace {

// The item lists by item type (ItemType::VESSEL at index 0).
constexpr Cursor kItems[ItemType::COUNT] = {{RX_VESSELS, RX_VPOS}, {RX_ATOMS, RX_APOS}, {RX_SHELLS, RX_SPOS},
                              {RX_SUBSHELLS, RX_SSPOS}};
constexpr Cursor kVessels = kItems[0], kAtoms = kItems[1], kShells = kItems[2], kSubshells = kItems[3];

}  // namespace

Value QX_NEWREACTION_body(plat::Args a) {
  double id = next_id(REACTION_COUNT);
  Value row = row_of({active(), id, a[0]});
  plat::append(tbl(sym::QX_REACTIONS), row);
  if (trace::visible())
    trace::show(" Creating New REACTION...",
                {{" REACTION NAME             : ", plat::at(row, ReactionRow::NAME), trace::Kind::Text},
                 {" REACTION ID               : ", plat::at(row, ReactionRow::ID), trace::Kind::Number}});
  return Value();
}

Value QX_NEWRITEM_body(plat::Args a) {
  // The arguments are name, type; the row holds the type first.
  Value row = row_of({active(), active_field(REACTION_COUNT), a[1], a[0]});
  plat::append(tbl(sym::QX_RITEMS), row);
  if (trace::visible())
    trace::show(" Adding Item to REACTION...",
                {{" ITEM TYPE           : ", plat::at(row, ReactionItemRow::TYPE), trace::Kind::Number},
                 {" ITEM NAME           : ", plat::at(row, ReactionItemRow::NAME), trace::Kind::Text},
                 {" REACTION ID         : ", plat::at(row, ReactionItemRow::REACTION), trace::Kind::Number}});
  return Value();
}

Value QX_AR_body(plat::Args a) {
  const Value& reactions = tbl(sym::QX_REACTIONS);
  if (plat::len(reactions) == 0) return Value();
  for (Cursor c : kItems) cursor_clear_list(c);
  // The items of the last of the active server's reactions of that name.
  const Value& as = active();
  if (std::optional<Value> id = last_named_id(sym::QX_REACTIONS, a[0])) {
    const Value& items = tbl(sym::QX_RITEMS);
    for (std::size_t i = 1; i <= plat::len(items); ++i) {
      const Value& row = plat::at(items, i);
      if (!plat::equals(plat::at(row, ReactionItemRow::REACTION), *id) ||
          !plat::equals(plat::at(row, ReactionItemRow::SERVER), as))
        continue;
      // A type that is no value is not listed; one that is not a number raises.
      const Value& type = plat::at(row, ReactionItemRow::TYPE);
      for (int t = ItemType::VESSEL; t <= ItemType::COUNT; ++t) {
        if (plat::equals(type, static_cast<double>(t))) {
          plat::append(sysmem(kItems[t - ItemType::VESSEL].list_slot), plat::at(row, ReactionItemRow::NAME));
          break;
        }
      }
    }
  }
  for (Cursor c : kItems) cursor_start(c);
  return Value();
}

Value QX_UNAR_body(plat::Args) {
  for (Cursor c : kItems) cursor_clear_list(c);
  for (Cursor c : kItems) sysmem(c.pos_slot) = 0.0;
  return Value();
}

// ---- The cursor, name and count procedures of the four item lists ----
#define DZ_ITEM_LIST(kind, first, last, next, prev, name, count)          \
  Value first##_body(plat::Args) { cursor_first(kind); return Value(); }  \
  Value last##_body(plat::Args) { cursor_last(kind); return Value(); }    \
  Value next##_body(plat::Args) { cursor_next(kind); return Value(); }    \
  Value prev##_body(plat::Args) { cursor_prev(kind); return Value(); }    \
  Value name##_body(plat::Args) { return cursor_current(kind); }          \
  Value count##_body(plat::Args) { return cursor_count(kind); }
DZ_ITEM_LIST(kVessels, QX_RGTFV, QX_RGTLV, QX_RGTNV, QX_RGTPV, QX_GRVN, QX_GRVC)
DZ_ITEM_LIST(kAtoms, QX_RGTFA, QX_RGTLA, QX_RGTNA, QX_RGTPA, QX_GRAN, QX_GRAC)
DZ_ITEM_LIST(kShells, QX_RGTFS, QX_RGTLS, QX_RGTNS, QX_RGTPS, QX_GRSN, QX_GRSC)
DZ_ITEM_LIST(kSubshells, QX_RGTFSS, QX_RGTLSS, QX_RGTNSS, QX_RGTPSS, QX_GRSSN, QX_GRSSC)
#undef DZ_ITEM_LIST

}  // namespace dz
