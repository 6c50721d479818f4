// The program's start-up and end.
#include <cstdio>

#include "app/app.h"
#include "app/modules.h"
#include "errorsys/errorsys.h"
#include "platform/core/error.h"
#include "platform/core/runtime.h"
#include "platform/dbf/dbf.h"
#include "platform/os/console.h"
#include "platform/os/os.h"

namespace app {

using plat::Value;

std::vector<std::string> program_words(int argc, const char* const* argv) {
  std::vector<std::string> words;
  const int n = argc < kMaxWords ? argc : kMaxWords;
  for (int i = 1; i < n; ++i) {
    std::string w = argv[i] ? argv[i] : "";
    if (!plat::has_prefix(w, "//")) words.push_back(std::move(w));
  }
  return words;
}

namespace {

Value call_with(plat::Proc* p, const std::vector<std::string>& words) {
  std::vector<Value> args(words.begin(), words.end());
  return plat::call(p, args.data(), args.size());
}

// Every table closed, the console put back as it was found.
void normal_end() {
  plat::dbf::close_all();
  plat::console().flush();
  plat::console().restore();
}

}  // namespace

int run(const std::vector<std::string>& words) {
  register_modules();

  int code = 0;
  try {
    errorsys::ERRORSYS();
    // The initialisation procedures in module order. The kit's own needs
    // nothing here: its state was built when the handler was installed.
    call_with(INIT_VARNOKE_TELSIRA_S_proc(), words);
    call_with(MAIN_proc(), words);
  } catch (const plat::QuitRequest& q) {
    code = q.exit_code;
  } catch (const plat::UnhandledError& u) {
    // Only an error that was let default where its operation cannot go on
    // gets here: the handler reports every other one itself.
    std::string text = errorsys::ERRORMESSAGE(errorsys::error_value(u.error)).str();
    plat::os::write_stream(2, text + "\n");
    code = errorsys::kErrorExitCode;
  }
  normal_end();
  return code;
}

}  // namespace app
