// Appending to the shared message file.
#include "dezed/messaging/message_file.h"

#include <string>

#include "dezed/dezed.h"
#include "platform/console.h"
#include "platform/dbf.h"

namespace dz::msgfile {

namespace dbf = plat::dbf;

std::string recno_text(const plat::Value& recno) {
  return plat::num_str10(recno.as_num("connection record number"));
}

namespace {

void require_texts(const std::vector<Record>& records) {
  for (const Record& r : records)
    for (const FieldValue& f : r)
      if (!f.value.is_text())
        plat::type_error("message record " + std::string(f.name),
                         std::string("text expected, ") + plat::type_name(f.value.type()) +
                             " given");
}

}  // namespace

void append_records(const std::vector<Record>& records,
                    const std::function<void(std::size_t, long)>& written) {
  require_texts(records);
  QX_OVFILE(std::string(kFileName));
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!dbf::file_lock()) {
      plat::line_out_text("Lock Process Failed");
      continue;
    }
    // Under the file lock the append takes no record lock, so it does not
    // fail; should the handler let it default anyway, nothing was added.
    if (dbf::append_blank()) {
      for (const FieldValue& f : records[i]) dbf::field_put(f.name, f.value);
      dbf::commit_all();
      long recno = dbf::record_number();
      dbf::unlock();
      if (written) written(i, recno);
    } else {
      dbf::unlock();
    }
  }
  QX_CVFILE();
}

}  // namespace dz::msgfile
