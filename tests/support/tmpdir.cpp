/*
 * Makes a uniquely named folder per object and deletes it on destruction, with helpers to fill and
 * read it.
 */
#include "support/tmpdir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dztest {

namespace fs = std::filesystem;

TmpDir::TmpDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dz_test_XXXXXX";
  // mkdtemp replaces the X's inside tmpl itself, so tmpl holds the real name afterwards.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TmpDir::~TmpDir() {
  std::error_code ec;
  // The error_code overload reports failure without a filesystem exception leaving the destructor.
  fs::remove_all(path_, ec);
}

std::string TmpDir::copy_fixture(const std::string& name) const {
  std::string to = file(name);
  fs::copy_file(fs::path(DZ_FIXTURES_DIR) / name, to, fs::copy_options::overwrite_existing);
  // copy_file carries the source's permissions over, so a read-only fixture needs owner write
  // added.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return to;
}

std::vector<std::string> TmpDir::entries() const {
  std::vector<std::string> names;
  // Directory order is unspecified; sort before comparing.
  for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
  return names;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace dztest
