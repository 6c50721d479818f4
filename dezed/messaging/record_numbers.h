// Record numbers read from the message file or kept by a server, tested
// against the file before the record is moved to.
#pragma once

#include "platform/dbf/dbf.h"

namespace dz::msgfile {

// The number names a record of the current table: a whole number from 1
// to the record count. Any other would move to the empty record after the
// end, where a lock would fall on a record not yet written.
inline bool names_record(double n) {
  return n >= 1 && n <= static_cast<double>(plat::dbf::record_count()) &&
         n == static_cast<double>(static_cast<long>(n));
}

}  // namespace dz::msgfile
