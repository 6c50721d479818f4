// Appending one record the way a message is sent: open, file lock, append,
// write the fields, commit (with or without the flush to disk), unlock,
// close. The same sequence written directly with system calls is the
// yardstick: the table layer should cost at most 1.5 times as much.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "by_hand.h"
#include "platform/core/value.h"
#include "platform/dbf/dbf.h"
#include "platform/dbf/dbf_format.h"

namespace {

namespace db = plat::dbf;

using bench::Folder;
using bench::u32;
constexpr off_t kBase = bench::kLockBase;

const char* kNames[] = {"OP_CODE", "QX_R1", "QX_R2", "QX_R3", "QX_R4", "QX_R5"};
const char* kValues[] = {"3", "Server1", "SERVER2", "some data for the other side", "         7", "FALSE"};

void BM_TableLayerAppend(benchmark::State& state) {
  bool to_disk = state.range(0) != 0;
  Folder folder;
  std::string p = folder.message_file();
  std::vector<plat::Value> values(std::begin(kValues), std::end(kValues));
  for (auto _ : state) {
    db::select_free_area();
    db::open(p);
    if (!db::file_lock()) state.SkipWithError("file lock refused");
    db::append_blank();
    for (int i = 0; i < 6; ++i) db::field_put(kNames[i], values[i]);
    db::commit_all(to_disk);
    db::unlock();
    db::close();
  }
  state.SetItemsProcessed(state.iterations());
}

bool lock(int fd, off_t start, off_t len, short type, bool wait) { return bench::range_lock(fd, start, len, type, wait); }

// The same steps by hand: read the header and the field layout, take the
// file lock and the header lock, find the end, write the whole record with
// the end-of-file byte, then the count, release, flush, release, close.
void BM_SystemCallsAppend(benchmark::State& state) {
  bool to_disk = state.range(0) != 0;
  Folder folder;
  std::string p = folder.message_file();
  for (auto _ : state) {
    int fd = open(p.c_str(), O_RDWR | O_CLOEXEC);
    struct stat st;
    fstat(fd, &st);
    unsigned char fixed[32];
    pread(fd, fixed, 32, 0);
    unsigned hl = fixed[8] | fixed[9] << 8, rl = fixed[10] | fixed[11] << 8;
    std::vector<unsigned char> header(hl);
    pread(fd, header.data(), hl, 0);
    std::vector<int> offsets, widths;
    int off = 1;
    for (unsigned d = 32; d + 32 < hl && header[d] != 0x0D; d += 32) {
      offsets.push_back(off);
      widths.push_back(header[d + 16]);
      off += header[d + 16];
    }
    if (!lock(fd, kBase + 1, kBase, F_WRLCK, false)) state.SkipWithError("file lock refused");
    lock(fd, kBase, 1, F_WRLCK, true);
    unsigned char cnt[4];
    pread(fd, cnt, 4, 4);
    fstat(fd, &st);
    std::uint32_t by_size = static_cast<std::uint32_t>((st.st_size - hl) / rl);
    std::uint32_t n = std::min(u32(cnt), by_size);
    std::string rec(rl, ' ');
    for (int i = 0; i < 6; ++i) {
      std::size_t len = std::min<std::size_t>(std::strlen(kValues[i]), static_cast<std::size_t>(widths[i]));
      std::memcpy(&rec[static_cast<std::size_t>(offsets[i])], kValues[i], len);
    }
    rec += '\x1a';
    pwrite(fd, rec.data(), rec.size(), static_cast<off_t>(hl) + static_cast<off_t>(n) * rl);
    unsigned char upd[7] = {127, 1, 1, 0, 0, 0, 0};
    std::uint32_t c = n + 1;
    for (int i = 0; i < 4; ++i) upd[3 + i] = static_cast<unsigned char>(c >> (8 * i));
    pwrite(fd, upd, 7, 1);
    lock(fd, kBase, 1, F_UNLCK, false);
    if (to_disk) fsync(fd);
    lock(fd, kBase + 1, kBase, F_UNLCK, false);
    close(fd);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TableLayerAppend)->ArgName("flush")->Arg(1)->Arg(0)->UseRealTime();
BENCHMARK(BM_SystemCallsAppend)->ArgName("flush")->Arg(1)->Arg(0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
