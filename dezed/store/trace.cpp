#include "dezed/store/trace.h"

#include <string>

#include "dezed/common.h"
#include "platform/os/console.h"

namespace dz::trace {

bool visible() { return tbl(sym::QX_VISIBLE).as_log("QX_VISIBLE"); }

void show_with(std::optional<std::string_view> title, const std::function<void()>& body) {
  if (!visible()) return;
  plat::set_color("BG+/RB");
  plat::clear_screen();
  plat::set_pos(0, 0);
  plat::end_input_form();
  if (title) plat::line_out_text(*title);  // a console line: the title stands on row 1
  body();
  plat::wait_key(0);  // no time limit
}

namespace {

// One field line of the usual body.
void field_line(const Field& f) {
  std::string line(f.label);
  if (f.kind == Kind::Text)
    line += f.value.as_str("trace screen");
  else
    line += plat::num_str10(f.value.as_num("trace screen"));
  plat::line_out_text(line);
}

}  // namespace

void show(std::optional<std::string_view> title, std::initializer_list<Field> fields) {
  show_with(title, [&] {
    plat::line_out_text("");
    plat::line_out_text("");
    for (const Field& f : fields) field_line(f);
  });
}

}  // namespace dz::trace
