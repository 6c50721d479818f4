// A temporary folder for one test, removed with everything in it afterwards.
#pragma once

#include <string>
#include <vector>

namespace dztest {

class TmpDir {
 public:
  TmpDir();
  ~TmpDir();
  TmpDir(const TmpDir&) = delete;
  TmpDir& operator=(const TmpDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file in the folder.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Copies a fixture (from DZ_FIXTURES_DIR) into the folder, writable; returns its path.
  std::string copy_fixture(const std::string& name) const;
  // Names of the entries in the folder.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// The whole content of a file ("" when it cannot be read).
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);

}  // namespace dztest
