// The application VARNOKE TELSIRA: its initialisation, its start procedure
// MAIN, the step function bound to "Circuits\Main\Main\Main" and the entry
// STARTSERVER; and the program's start-up around them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/proc.h"

namespace app {

PLAT_PROC(INIT_VARNOKE_TELSIRA_S, "INIT_VARNOKE_TELSIRA$")
PLAT_PROC(MAIN, "MAIN")
PLAT_PROC(R8555908324_1, "R8555908324_1")
PLAT_PROC(STARTSERVER, "STARTSERVER")

// Registers the application's procedures (its module's link step).
void register_procs();

// The source lines the step function reports to the call stack.
enum StepLine : int { kStepHead = 45, kStepTime = 46, kStepPrint = 47, kStepWait = 48, kStepEnd = 51 };

// At most this many command-line words, the program path included.
constexpr int kMaxWords = 128;
// The words that reach the program: argv after the program path, within
// the limit, without the runtime options (words beginning with "//").
std::vector<std::string> program_words(int argc, const char* const* argv);

// The whole program: registers the modules in link order, installs the
// error handler, runs the initialisation procedures and then MAIN with the
// words, closes every table and puts the console back. Gives the exit code.
int run(const std::vector<std::string>& words);

}  // namespace app
