// The program-wide error handler: the soft cases it absorbs, and the report
// of every other error (log record, stop box, end of the process).
#include <string>

#include "errorsys/errorsys.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/dbf/dbf.h"
#include "platform/kit/kit.h"
#include "platform/os/clock.h"

namespace errorsys {

using plat::Value;

namespace {

// Whether the stop box shows the detail text (true from start-up).
Value g_detail = true;

bool truthy(const Value& v) { return v.is_logical() && v.log(); }
double number_or_0(const Value& v) { return v.is_number() ? v.num() : 0; }
bool filled_text(const Value& v) { return v.is_text() && !plat::is_blank(v.str()); }

// The log is HTML: a text from outside (a path, an evaluated text, a name)
// must not become markup there.
std::string html_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

Value error_value(const plat::ErrorObject& e) {
  // In the order of ErrorValue.
  return Value::list_of({e.severity, e.gencode, e.subsystem, e.subcode, e.description, e.filename,
                         e.operation, e.oscode, e.can_default});
}

plat::ErrorObject error_from_value(const Value& v) {
  if (plat::len(v) != ErrorValue::FIELDS) plat::type_error("error object", "not an error object");
  plat::ErrorObject e;
  e.severity = plat::at(v, ErrorValue::SEVERITY);
  e.gencode = plat::at(v, ErrorValue::GENCODE);
  e.subsystem = plat::at(v, ErrorValue::SUBSYSTEM);
  e.subcode = plat::at(v, ErrorValue::SUBCODE);
  e.description = plat::at(v, ErrorValue::DESCRIPTION);
  e.filename = plat::at(v, ErrorValue::FILENAME);
  e.operation = plat::at(v, ErrorValue::OPERATION);
  e.oscode = plat::at(v, ErrorValue::OSCODE);
  e.can_default = plat::at(v, ErrorValue::CAN_DEFAULT);
  return e;
}

// Installs the handler and starts the kit's state.
Value ERRORSYS_body(plat::Args) {
  plat::set_error_handler([](const plat::ErrorObject& e) { return DEFERROR(error_value(e)); });
  plat::kit::INIT();
  return Value();
}

Value DEFERROR_body(plat::Args a) {
  const plat::ErrorObject e = error_from_value(a[0]);
  const int gen = e.gen();
  const double os_code = number_or_0(e.oscode);
  const bool may_default = truthy(e.can_default);

  // The soft cases: the failing operation goes on with this result.
  if (gen == plat::EG_ZERODIV) return Value(0);
  if ((gen == plat::EG_OPEN && os_code == 32 && may_default) || (gen == plat::EG_APPENDLOCK && may_default)) {
    plat::set_network_error(true);
    return Value(false);
  }

  const Value log = HTML_ERRORLOG();
  std::string message = ERRORMESSAGE(a[0]).as_str("ERRORMESSAGE");
  if (os_code != 0) message += " (DOS Error " + plat::num_to_text(os_code) + ")";
  HTML_LINETEXT(log, "<p class=\"updated\">Date: " + plat::clock().date() + "  Time: " +
                         plat::clock().time_of_day());
  HTML_LINETEXT(log, html_escape(message) + "</p>");
  std::string detail = message + "\r\n\r\nError Details:\r\n";
  HTML_LINETEXT(log, "Error Details:\r\n");

  // The call levels from the failing procedure outwards. Level 0 is this
  // procedure; the hook that called it has no frame, so level 1 is where the
  // error was raised.
  std::string name;
  int line = 0;
  for (int level = 1; plat::frame_at(level, &name, &line) && !name.empty(); ++level) {
    const Value map = QX_ESMAP(name, line);
    const std::string& text = map.as_str("QX_ESMAP");
    detail += text;
    HTML_LINETEXT(log, html_escape(text));
  }
  HTML_LINE(log);
  HTML_END(log);
  SHOWERROR(detail, a[0]);
  return Value(false);  // not reached: SHOWERROR ends the process
}

Value ERRORMESSAGE_body(plat::Args a) {
  const plat::ErrorObject e = error_from_value(a[0]);
  std::string m = number_or_0(e.severity) > 1 ? "Error" : "Warning";
  m += " ";
  m += e.subsystem.is_text() ? e.subsystem.str() : "???";
  m += e.subcode.is_number() ? "/" + plat::num_to_text(e.subcode.num()) : "/???";
  if (e.description.is_text()) m += "  " + e.description.str();
  if (filled_text(e.filename)) m += ": " + e.filename.str();
  else if (filled_text(e.operation)) m += ": " + e.operation.str();
  return Value(m);
}

// Releases the kit's hot keys and fonts, closes every table, shows the box
// and ends the process with the error exit code.
Value SHOWERROR_body(plat::Args a) {
  using namespace plat::kit;
  const Value types = sysdata(CTL_TYPE);
  const std::size_t controls = plat::len(sysdata(CTL_HANDLE));
  for (std::size_t i = 1; i <= controls; ++i) {
    const Value& type = plat::at(types, static_cast<double>(i));
    if (type.is_text() && type.str() == "HOTKEY") {
      RELEASEHOTKEY(plat::at(sysdata(CTL_PARENT), static_cast<double>(i)),
                    plat::at(sysdata(CTL_ID), static_cast<double>(i)));
    } else if (type.is_text() && type.str() == "FONT") {
      ERASEFONTDEF(static_cast<double>(i));
    }
  }
  plat::dbf::close_all();
  const Value box = truthy(g_detail) || a[1].is_nil() ? a[0] : ERRORMESSAGE(a[1]);
  MSGSTOP(box, "Runtime Error", Value(), false);
  EXITPROCESS(kErrorExitCode);
  return Value();  // not reached
}

Value LSHOWDETAILERROR_body(plat::Args a) {
  Value old = g_detail;
  if (!a[0].is_nil()) g_detail = a[0];
  return old;
}

void reset_detail_flag() { g_detail = true; }

}  // namespace errorsys
