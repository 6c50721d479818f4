// Networks: named lists of servers. A network server creates one when it is
// fired on and makes it the network being built (NET_NAME); servers of
// kinds 1 to 4 fired on afterwards join it. Network rows are appended and
// never removed; names need not be unique.
#include <string>

#include "dezed/dezed.h"
#include "dezed/rows.h"
#include "dezed/store/rows.h"

namespace dz {

namespace {

std::string key(const Value& name, const char* what) {
  return plat::upper(plat::trim(name.as_str(what)));
}

// The first network, in table order, that lists the active server among its
// members; 0 when none does. The active server's name is read only when a
// member is compared, so with no network no server need be active.
double network_of_active() {
  std::string self;
  bool have_self = false;
  for (double i = 1;; ++i) {
    const Value& nets = tbl(sym::QX_NETS);
    if (i > static_cast<double>(plat::len(nets))) return 0;
    const Value& members = plat::at(nets, i, NetworkRow::MEMBERS);
    for (double j = 1; j <= static_cast<double>(plat::len(members)); ++j) {
      std::string member = key(plat::at(members, j, NetworkMember::NAME), "network member name");
      if (!have_self) {
        self = QX_SERNAME().str();
        have_self = true;
      }
      if (member == self) return i;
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
  std::string wanted = key(building, "network being built");
  for (double i = 1;; ++i) {
    const Value& nets = tbl(sym::QX_NETS);
    if (i > static_cast<double>(plat::len(nets))) break;
    const Value& net = plat::at(nets, i);
    if (key(plat::at(net, NetworkRow::NAME), "network name") == wanted)
      plat::append(plat::at(net, NetworkRow::MEMBERS), row_of({a[0], a[1], a[2]}));
  }
  return Value();
}

Value QX_GETNETNAME_body(plat::Args) {
  double i = network_of_active();
  if (i == 0) return "";
  return plat::at(tbl(sym::QX_NETS), i, NetworkRow::NAME);
}

Value QX_GETNETTYPE_body(plat::Args) {
  double i = network_of_active();
  if (i == 0) return Value();
  return plat::at(tbl(sym::QX_NETS), i, NetworkRow::TYPE);
}

}  // namespace dz
