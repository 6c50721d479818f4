// Vessels: named groups of atom names, read back through the vessel cursor.
#include "dezed/rows.h"
#include "dezed/store/cursor.h"
#include "dezed/store/rows.h"
#include "dezed/store/store.h"
#include "dezed/store/trace.h"
#include "dezed/upcalls.h"

namespace dz {

namespace {

constexpr Cursor kVessel{VS_ATOMS, VS_POS};

}  // namespace

Value QX_NEWVESSEL_body(plat::Args a) {
  const Value& name = a[0];
  // With this flag test false, the call returns NIL and stores nothing, whatever QX_FLAG2 holds.
  if (!flag_below(sym::QX_FLAG, 4)) return Value();
  if (flag_is(sym::QX_FLAG2, 1)) {
    double id = next_id(VESSEL_COUNT);
    Value row = row_of({active(), id, name});
    plat::append(tbl(sym::QX_VESSELS), row);
    // The row is already in QX_VESSELS here, so a name that is not text raises on the trace screen
    // with the vessel stored.
    if (trace::visible())
      trace::show(" Creating New VESSEL...",
                  {{" VESSEL NAME                : ", plat::at(row, VesselRow::NAME), trace::Kind::Text},
                   {" VESSEL ID                  : ", plat::at(row, VesselRow::ID), trace::Kind::Number}});
  } else if (flag_is(sym::QX_FLAG2, 2)) {
    // In this mode the name goes on as an item of type VESSEL; no id is drawn and no vessel row is
    // added here.
    QX_NEWRITEM(name, ItemType::VESSEL);
  }
  return Value();
}

Value QX_OVESSEL_body(plat::Args a) {
  const Value& vessels = tbl(sym::QX_VESSELS);
  // Leaves before the clearing below: with no vessel on any server, the list of an earlier open
  // stays readable.
  if (plat::len(vessels) == 0) return Value();
  cursor_clear_list(kVessel);
  // The members of the last of the active server's vessels of that name.
  const Value& as = active();
  if (std::optional<Value> id = last_named_id(sym::QX_VESSELS, a[0])) {
    const Value& members = tbl(sym::QX_VSATOMS);
    for (std::size_t i = 1; i <= plat::len(members); ++i) {
      const Value& row = plat::at(members, i);
      // Both must match: a row with the same vessel id under another server is passed over.
      if (plat::equals(plat::at(row, VesselMemberRow::VESSEL), *id) &&
          plat::equals(plat::at(row, VesselMemberRow::SERVER), as))
        plat::append(sysmem(VS_ATOMS), plat::at(row, VesselMemberRow::ATOM));
    }
  }
  // Also reached when no vessel has the name; the cursor then starts on the list just cleared.
  cursor_start(kVessel);
  return Value();
}

Value QX_CVESSEL_body(plat::Args) {
  cursor_clear_list(kVessel);
  sysmem(VS_POS) = 0.0;
  return Value();
}

Value QX_GTFAA_body(plat::Args) { cursor_first(kVessel); return Value(); }
Value QX_GTLAA_body(plat::Args) { cursor_last(kVessel); return Value(); }
Value QX_GTNAA_body(plat::Args) { cursor_next(kVessel); return Value(); }
Value QX_GTPAA_body(plat::Args) { cursor_prev(kVessel); return Value(); }
Value QX_ANAME_body(plat::Args) { return cursor_current(kVessel); }
Value QX_AACOUNT_body(plat::Args) { return cursor_count(kVessel); }

Value QX_SAA_body(plat::Args) {
  Value name = QX_ANAME();
  // A current name that is not text raises here, before the selection runs.
  upcalls.select(1.0, plat::trim(name.as_str("QX_SAA")));
  return Value();
}

}  // namespace dz
