// Networks: named lists of servers. A network server creates one when it is
// fired on and makes it the network being built (NET_NAME); servers of
// kinds 1 to 4 fired on afterwards join it. Network rows are appended and
// never removed; names need not be unique.
#include <string>

#include "dezed/lookup.h"
#include "dezed/networks/networks.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"

namespace dz {

namespace {

// The first network, in table order, that lists the active server among its
// members (names trimmed and upper-cased, whole); 0 when none does. The
// active server's name is read only when a member is compared, so with no
// network no server need be active.
std::size_t network_of_active() {
  Value self;
  for (std::size_t i = 1;; ++i) {
    const Value& nets = tbl(sym::QX_NETS);
    if (i > plat::len(nets)) return 0;
    const Value& members = plat::at(plat::at(nets, i), NetworkRow::MEMBERS);
    for (std::size_t j = 1; j <= plat::len(members); ++j) {
      const std::string& member = plat::at(plat::at(members, j), NetworkMember::NAME).as_str("network member name");
      if (self.is_nil()) self = QX_SERNAME();  // trimmed and upper-cased
      if (text_matches(member, self.str(), kKey)) return i;
    }
  }
}

}  // namespace

Value QX_SNEWNET_body(plat::Args) {
  Value name = QX_SERNAME();
  Value eigen = QX_SEREIGEN();
  Value members = Value::list_of({row_of({name, ServerKind::NETWORK, eigen})});
  plat::append(tbl(sym::QX_NETS), row_of({name, sysmem(NET_TYPE), members}));
  sysmem(NET_NAME) = name;
  return Value();
}

// The member goes, exactly as passed, to every network that bears the name
// of the network being built; before any network exists nothing is added.
Value QX_SASER_body(plat::Args a) {
  const Value& building = sysmem(NET_NAME);
  if (plat::is_blank(building.as_str("network being built"))) return Value();
  Needle wanted(building, kKey, "network being built", "network name");
  wanted.prepare();
  for (std::size_t i = 1;; ++i) {
    const Value& nets = tbl(sym::QX_NETS);
    if (i > plat::len(nets)) break;
    const Value& net = plat::at(nets, i);
    if (wanted.matches(plat::at(net, NetworkRow::NAME)))
      plat::append(plat::at(net, NetworkRow::MEMBERS), row_of({a[0], a[1], a[2]}));
  }
  return Value();
}

Value QX_GETNETNAME_body(plat::Args) {
  std::size_t i = network_of_active();
  if (i == 0) return "";
  return plat::at(plat::at(tbl(sym::QX_NETS), i), NetworkRow::NAME);
}

Value QX_GETNETTYPE_body(plat::Args) {
  std::size_t i = network_of_active();
  if (i == 0) return Value();
  return plat::at(plat::at(tbl(sym::QX_NETS), i), NetworkRow::TYPE);
}

}  // namespace dz
