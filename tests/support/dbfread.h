// Reading a DBF file with an independent reader (python3 dbfread).
#pragma once

#include <string>
#include <vector>

namespace dztest {

// Records of a DBF file as the independent reader sees them: one line per
// record, fields joined by "|" (character fields without trailing blanks).
std::vector<std::string> read_with_dbfread(const std::string& path);

}  // namespace dztest
