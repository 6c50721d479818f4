// The shared folder, the one shared file that is open at a time, its locks
// and the appending of records to it.
//
// A shared file is opened for one operation and closed right after it; the
// state block remembers whether one is open and under which alias, so a
// second open in between only reselects it.
#include "dezed/store/shared.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dezed/resets.h"
#include "dezed/store/store.h"
#include "platform/dbf/dbf.h"
#include "platform/os/clock.h"
#include "platform/os/console.h"

namespace dz {

namespace dbf = plat::dbf;

Value QX_SVSP_body(plat::Args a) {
  sysmem(SHARED_FOLDER) = a[0];
  return Value();
}

Value QX_GVSP_body(plat::Args) { return sysmem(SHARED_FOLDER); }

Value QX_OVFILE_body(plat::Args a) {
  if (!sysmem(SHARED_FILE_OPEN).as_log("QX_OVFILE")) {
    // Marked open before the open is tried: a refused open leaves the flag
    // set with no alias, and the caller's next table operation reports it.
    sysmem(SHARED_FILE_OPEN) = true;
    const std::string& folder = QX_GVSP().as_str("QX_OVFILE: shared folder");
    std::string path = folder + "\\" + a[0].as_str("QX_OVFILE: file name");
    dbf::select_free_area();
    dbf::open(path);
    sysmem(SHARED_FILE_ALIAS) = dbf::alias();
  } else {
    dbf::select_alias(sysmem(SHARED_FILE_ALIAS).as_str("QX_OVFILE: alias"));
  }
  return Value();
}

Value QX_CVFILE_body(plat::Args) {
  if (sysmem(SHARED_FILE_OPEN).as_log("QX_CVFILE")) {
    dbf::select_alias(sysmem(SHARED_FILE_ALIAS).as_str("QX_CVFILE: alias"));
    sysmem(SHARED_FILE_OPEN) = false;
    sysmem(SHARED_FILE_ALIAS) = "";
    dbf::close();
  }
  return Value();
}

namespace shared {

namespace {

// A refused lock is first tried again at once a few times: another
// process's step on a file in memory ends within microseconds, less than
// the shortest pause the system sleeps. Then short pauses, doubling up to
// a tenth of a millisecond and no longer: a process that has just let go
// of the lock and asks for it again does so within microseconds, and a
// waiter that slept longer would seldom come in between (under slow
// commits it would wait out the bound while others take turns). Each pause
// is drawn between half and one and a half of its length so that processes
// refused together do not try again together.
constexpr int kQuickTries = 16;
constexpr double kFirstPause = 0.00002;
constexpr double kLongestPause = 0.0001;

LockRetries g_retries;

bool try_once(Lock what) { return what == Lock::File ? dbf::file_lock() : dbf::record_lock(); }

// A pause of about `length` seconds.
double jittered(double length, plat::Clock& clock) {
  static std::uint64_t state = 0;
  if (state == 0) {
    // Seeded from the clock at the first refusal: processes started at one
    // moment are refused at different ones.
    double t = clock.monotonic();
    std::memcpy(&state, &t, sizeof state);
    state |= 1;
  }
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return length * (0.5 + static_cast<double>(state % 1024) / 1024.0);
}

void require_texts(const std::vector<Record>& records, std::string_view file_name) {
  for (const Record& r : records)
    for (const FieldValue& f : r)
      if (!f.value.is_text())
        plat::type_error(std::string(file_name) + " field " + std::string(f.name),
                         std::string("text expected, ") + plat::type_name(f.value.type()) + " given");
}

// Every field the records write is a field of the open file. With no table
// (an open that failed quietly) there is nothing to test: the lock reports
// the empty work area.
void require_fields(const std::vector<Record>& records, std::string_view file_name) {
  if (!dbf::used()) return;
  for (const Record& r : records)
    for (const FieldValue& f : r)
      if (!dbf::has_field(f.name))
        plat::fail(plat::EG_NOVAR, 1, "The shared file has no field " + plat::upper(f.name), std::string(file_name),
                   "DEZED");
}

// After a raise inside an append: the shared file is closed and its locks
// released, without raising again (an open that failed quietly left no
// alias to select).
void close_after_error(int area) noexcept {
  try {
    const Value& alias_value = sysmem(SHARED_FILE_ALIAS);
    std::string alias = alias_value.is_text() ? alias_value.str() : std::string();
    sysmem(SHARED_FILE_OPEN) = false;
    sysmem(SHARED_FILE_ALIAS) = "";
    dbf::select_area(area);
    if (!alias.empty() && dbf::alias() == alias) {
      dbf::unlock();
      dbf::close();
    }
  } catch (...) {
    // Nothing more can be done here; the first error is the one reported.
  }
}

}  // namespace

bool lock(Lock what) {
  if (try_once(what)) return true;
  for (int i = 0; i < kQuickTries; ++i) {
    ++g_retries.tries;
    if (try_once(what)) return true;
  }
  plat::Clock& clock = plat::clock();
  const double start = clock.monotonic();
  double pause = kFirstPause;
  for (;;) {
    double left = kLockWaitSeconds - (clock.monotonic() - start);
    if (left <= 0) break;
    clock.sleep(std::min(jittered(pause, clock), left));
    ++g_retries.tries;
    ++g_retries.pauses;
    if (try_once(what)) return true;
    pause = std::min(pause * 2, kLongestPause);
  }
  plat::line_out_text("Lock Process Failed");
  return false;
}

LockRetries lock_retries() { return g_retries; }

void append(std::string_view file_name, const std::function<std::vector<Record>()>& build,
            const std::function<void(std::size_t, long)>& written) {
  QX_OVFILE(std::string(file_name));
  int area = dbf::current_area();
  try {
    std::vector<Record> records = build();
    require_texts(records, file_name);
    require_fields(records, file_name);
    for (std::size_t i = 0; i < records.size(); ++i) {
      if (!lock(Lock::File)) continue;
      // Under the file lock the append takes no record lock, so it does not
      // fail; should the handler let it default anyway, nothing was added.
      if (dbf::append_blank()) {
        for (const FieldValue& f : records[i]) dbf::field_put(f.name, f.value);
        // Committed before the lock is released: a reader that sees the
        // record sees it whole and on disk.
        dbf::commit_all();
        long recno = dbf::record_number();
        dbf::unlock();
        if (written) written(i, recno);
      } else {
        dbf::unlock();
      }
    }
  } catch (...) {
    close_after_error(area);
    throw;
  }
  QX_CVFILE();
}

// The pause generator keeps its state: it is seeded afresh only at the
// first refusal, and any state gives pauses as good.
void reset_lock_retries() { g_retries = LockRetries{}; }

}  // namespace shared

void register_server_shared(const Value& name, const Value& type, const Value& eigen) {
  shared::append("QX1.DBF", [&] {
    return std::vector<shared::Record>{{{"QX_F1", name}, {"QX_F2", type}, {"QX_F3", eigen}}};
  });
}

}  // namespace dz
