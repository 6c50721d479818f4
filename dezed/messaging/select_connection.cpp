// Selecting the current connection by the names of its connection electron.
#include <string>

#include "dezed/dezed.h"
#include "dezed/rows.h"

namespace dz {

Value QX_SCC_body(plat::Args a) {
  const Value& connections = tbl(sym::QX_CONNECTIONS);
  if (plat::len(connections) == 0) return false;
  // The first row of any server whose four names, upper-cased and not
  // trimmed, begin with the given ones; a row's compare stops at the first
  // name that fails.
  for (std::size_t i = 1; i <= plat::len(connections); ++i) {
    const Value& row = plat::at(connections, static_cast<double>(i));
    bool match = true;
    for (int k = 0; k < 4 && match; ++k) {
      std::string stored = plat::upper(plat::at(row, ConnectionRow::ATOM + k).as_str("QX_SCC"));
      match = plat::has_prefix(stored, plat::upper(a[static_cast<std::size_t>(k)].as_str("QX_SCC")));
    }
    if (match) {
      sysmem(CUR_CONN) = static_cast<double>(i);
      return true;
    }
  }
  return false;
}

}  // namespace dz
