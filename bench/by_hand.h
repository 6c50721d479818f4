// What the benchmarks of the shared files share: a temporary folder with a
// message file, and the byte-range locks and header fields that their
// hand-written yardsticks use with direct system calls.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dbf/dbf.h"

namespace bench {

// The lock layout of the shared files.
constexpr off_t kLockBase = 1000000000;

// A new folder below `base`, removed with everything in it afterwards.
struct Folder {
  std::string path;
  explicit Folder(const std::string& base = "/tmp") {
    std::string tmpl = base + "/dz_bench_XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    path = tmpl;
  }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // A new empty "QX2.DBF" with the fixture's fields; returns its path.
  std::string message_file() const {
    std::string p = path + "/QX2.DBF";
    plat::dbf::create(p, {{"OP_CODE", 'C', 1}, {"QX_R1", 'C', 40}, {"QX_R2", 'C', 40},
                          {"QX_R3", 'C', 254}, {"QX_R4", 'C', 40}, {"QX_R5", 'C', 5}});
    return p;
  }
};

// An exclusive byte-range lock (type F_WRLCK) or its release (F_UNLCK):
// one try, or waiting until granted.
inline bool range_lock(int fd, off_t start, off_t len, short type, bool wait) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = len;
  return fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0;
}

// A little-endian 32-bit header field.
inline std::uint32_t u32(const unsigned char* b) {
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

}  // namespace bench
