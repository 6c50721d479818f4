// Selecting the current connection by the names of its connection electron.
#include <string>

#include "dezed/lookup.h"
#include "dezed/messaging/messaging.h"
#include "dezed/rows.h"

namespace dz {

Value QX_SCC_body(plat::Args a) {
  const Value& connections = tbl(sym::QX_CONNECTIONS);
  if (plat::len(connections) == 0) return false;
  // The first row of any server whose four names (atom to electron),
  // upper-cased and not trimmed, begin with the given ones; a row's compare
  // stops at the first name that fails, and reads the stored name before
  // the given one.
  Needle names[] = {Needle(a[0], kUpperPrefix, "QX_SCC"), Needle(a[1], kUpperPrefix, "QX_SCC"),
                    Needle(a[2], kUpperPrefix, "QX_SCC"), Needle(a[3], kUpperPrefix, "QX_SCC")};
  std::size_t i = find_row({.table = sym::QX_CONNECTIONS}, [&](const Value& row) {
    for (int k = 0; k < 4; ++k)
      if (!names[k].matches_text(plat::at(row, ConnectionRow::ATOM + k).as_str("QX_SCC"))) return false;
    return true;
  });
  if (i == 0) return false;
  sysmem(CUR_CONN) = i;
  return true;
}

}  // namespace dz
