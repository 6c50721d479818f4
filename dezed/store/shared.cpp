// The shared folder, and the one shared file that is open at a time.
//
// A shared file is opened for one operation and closed right after it; the
// state block remembers whether one is open and under which alias, so a
// second open in between only reselects it.
#include "dezed/store/shared.h"

#include "dezed/dezed.h"
#include "platform/console.h"
#include "platform/dbf.h"

namespace dz {

Value QX_SVSP_body(plat::Args a) {
  sysmem(SHARED_FOLDER) = a[0];
  return Value();
}

Value QX_GVSP_body(plat::Args) { return sysmem(SHARED_FOLDER); }

Value QX_OVFILE_body(plat::Args a) {
  if (!sysmem(SHARED_FILE_OPEN).as_log("QX_OVFILE")) {
    // Marked open before the open is tried: a refused open leaves the flag
    // set with no alias, and the caller's next table operation reports it.
    sysmem(SHARED_FILE_OPEN) = true;
    const std::string& folder = QX_GVSP().as_str("QX_OVFILE: shared folder");
    std::string path = folder + "\\" + a[0].as_str("QX_OVFILE: file name");
    plat::dbf::select_free_area();
    plat::dbf::open(path);
    sysmem(SHARED_FILE_ALIAS) = plat::dbf::alias();
  } else {
    plat::dbf::select_alias(sysmem(SHARED_FILE_ALIAS).as_str("QX_OVFILE: alias"));
  }
  return Value();
}

Value QX_CVFILE_body(plat::Args) {
  if (sysmem(SHARED_FILE_OPEN).as_log("QX_CVFILE")) {
    plat::dbf::select_alias(sysmem(SHARED_FILE_ALIAS).as_str("QX_CVFILE: alias"));
    sysmem(SHARED_FILE_OPEN) = false;
    sysmem(SHARED_FILE_ALIAS) = "";
    plat::dbf::close();
  }
  return Value();
}

void register_server_shared(const Value& name, const Value& type, const Value& eigen) {
  QX_OVFILE("QX1.DBF");
  if (!plat::dbf::file_lock()) {
    plat::line_out_text("Lock Process Failed");
    QX_CVFILE();
    return;
  }
  // A value that is not a text would fail at its field write, after the
  // blank record is already in the shared file: test all three first, and
  // leave the file unlocked and closed before reporting.
  for (const Value* v : {&name, &type, &eigen}) {
    if (!v->is_text()) {
      plat::dbf::unlock();
      QX_CVFILE();
      plat::type_error("QX_NEWSERVER: register", std::string("text expected, ") +
                                                     plat::type_name(v->type()) + " given");
    }
  }
  if (plat::dbf::append_blank()) {
    plat::dbf::field_put("QX_F1", name);
    plat::dbf::field_put("QX_F2", type);
    plat::dbf::field_put("QX_F3", eigen);
    plat::dbf::commit_all();
  }
  plat::dbf::unlock();
  QX_CVFILE();
}

}  // namespace dz
