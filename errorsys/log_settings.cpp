/*
 * Each getter reads the kit's state array afresh, so a changed setting counts at once.
 */
#include "errorsys/log_settings.h"

#include "errorsys/errorsys.h"
#include "platform/kit/kit.h"

namespace errorsys {

using plat::Value;
namespace kit = plat::kit;

// The result refers to stored text: copy it before the name is set again.
const std::string& log_file() { return kit::sysdata(kit::LOG_FILE).as_str("error log name"); }

void set_log_file(const Value& name) {
  if (!plat::is_empty_value(name)) {
    kit::sysdata(kit::LOG_FILE) = name;
  } else {
    const Value folder = kit::CFILEPATH(kit::GETEXEFILENAME());
    // A folder of /opt/app gives /opt/app/ErrorLog.htm.
    kit::sysdata(kit::LOG_FILE) = folder.as_str("CFILEPATH") + "/ErrorLog.htm";
  }
}

bool log_on() { return kit::sysdata(kit::LOG_ON).as_log("error log switch"); }
void set_log_on(bool on) { kit::sysdata(kit::LOG_ON) = on; }

Value SETERRORLOGFILE_body(plat::Args a) {
  set_log_file(a[0]);
  return Value();
}

}  // namespace errorsys
