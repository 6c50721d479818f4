// Reading a DBF file in tests, with our own reader and with an independent
// one (python3 dbfread), and a second process that holds a file's lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace dztest {

// Records of a DBF file as the independent reader sees them: one line per
// record, fields joined by "|" (character fields without trailing blanks).
std::vector<std::string> read_with_dbfread(const std::string& path);

// Every record, those marked deleted included, as "<flag>|<fields>" with
// the flag " " or "*", sorted (the reader gives the two kinds apart).
std::vector<std::string> read_all_with_dbfread(const std::string& path);

// The same fields of every record as our own reader sees them, read in a
// free work area (the current one is selected again afterwards): fields
// joined by `sep`, trailing blanks cut.
std::vector<std::string> read_with_ours(const std::string& path, const std::vector<std::string>& fields,
                                        const std::string& sep = "|");

// A child process that opens the table and holds its file lock until it is
// sent a line; nullptr when the child could not take the lock. End it with
// send("done") and wait() (which gives 0).
std::unique_ptr<ChildProcess> hold_file_lock(const std::string& path);

// The same for the record lock of record `record` (0: the file lock); with
// `let_go_after` of 0 or more the child lets go by itself after that many
// seconds of real time, and wait() alone ends it.
std::unique_ptr<ChildProcess> hold_lock(const std::string& path, long record, double let_go_after = -1);

}  // namespace dztest
