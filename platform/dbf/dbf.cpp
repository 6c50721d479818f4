// DBF tables in numbered work areas, with the shared lock layout.
#include "platform/dbf/dbf.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/core/error.h"
#include "platform/os/os.h"
#include "platform/os/path.h"

namespace plat::dbf {

namespace {

constexpr std::int64_t kHeaderLockAt = kLockBase;
constexpr std::int64_t kFileLockAt = kLockBase + 1;
constexpr std::int64_t kFileLockLen = kLockBase;
constexpr std::size_t kFirstRead = 1024;
// Bytes 1-7 of the header: the date of the last update and the record count.
constexpr std::int64_t kStampAt = 1;
constexpr std::size_t kStampLen = 7;

// The file as an append found it under the header lock: what a failed
// write of the new record must put back.
struct Prior {
  std::int64_t size = 0;
  char stamp[kStampLen] = {};
};

struct Table {
  int fd = -1;
  std::string path;  // host path, for messages
  std::string alias;
  Header h;

  long recno = 1;
  bool at_end = false;     // on the empty record after the end
  std::string rec;         // the current record's bytes (valid when loaded)
  bool loaded = false;     // rec holds the current record as last read or written
  bool dirty = false;      // rec differs from the file
  bool mark_only = false;  // the deletion mark is to be written; the record was not read
  bool pending_append = false;  // a new record not yet in the file; the header lock is held
  Prior prior;                  // the file before the pending append
  bool unsynced = false;   // written since the last flush to disk
  long known = 0;          // records at the last count: they stay (records are only appended)
  std::uint32_t header_count = 0;  // the header's record count as last read

  bool file_locked = false;
  std::set<long> rec_locks;  // record locks held (never overlapping the file lock)
};

struct Areas {
  std::map<int, std::unique_ptr<Table>> tables;
  int current = 1;
};

Areas& areas() {
  static Areas a;
  return a;
}

Table* current_table() {
  Areas& a = areas();
  auto it = a.tables.find(a.current);
  return it == a.tables.end() ? nullptr : it->second.get();
}

std::string upper_trim(std::string_view s) { return upper(trim(s)); }

// ---- Errors ----
// Subsystem "DBF"; the subcode is 1000 plus the general code, so each kind
// of failure has its own.

ErrorObject table_error(int gen, const std::string& description, const std::string& file,
                        const std::string& op, int oscode = 0) {
  ErrorObject e;
  e.gencode = gen;
  e.subsystem = "DBF";
  e.subcode = 1000 + gen;
  e.description = description;
  e.filename = file;
  e.operation = op;
  e.oscode = oscode;
  return e;
}

[[noreturn]] void fail_io(int gen, const char* what, const Table& t, const char* op, int err) {
  fail(table_error(gen, std::string(what) + ": " + os::error_text(err), t.path, op, os::dos_code(err, t.path)));
}

Table& need_table(const char* op) {
  Table* t = current_table();
  if (!t) fail(table_error(EG_NOTABLE, "Workarea not in use", "", op));
  return *t;
}

// ---- Reading the file ----

std::int64_t record_offset(const Table& t, long n) {
  return static_cast<std::int64_t>(t.h.header_len) + static_cast<std::int64_t>(n - 1) * t.h.record_len;
}

// The record count as the file holds it now: records that the header counts
// AND whose bytes are wholly in the file. Either alone can run ahead of the
// other while a writer is busy or after it died: the size while a record is
// written or when the header is updated last, the header when another writer
// updates it first. The smaller one only counts records that are complete and
// committed, so a reader without locks never sees a half record.
//
// The header is read again only when the size disagrees with the header as
// last read. A writer extends the file before it counts the record in the
// header, and a header count never goes down (a failed append that is put
// back also shrinks the file), so while the records by size equal the count
// last read, the smaller of the two is that count.
//
// With `prior` (an append, under the header lock), the header's stamp is
// always read and kept there with the file's size, for a failed write to
// put back.
long file_count(Table& t, const char* op, Prior* prior = nullptr) {
  // Every transfer names its offset, so the descriptor's position is free
  // to tell the size (a cheaper question than the file's status).
  std::int64_t size = os::seek_end(t.fd);
  if (size < 0) fail_io(EG_READ, "Read error", t, op, static_cast<int>(size));
  std::uint32_t by_size = whole_records(t.h, size);
  if (prior || by_size != t.header_count) {
    char b[kStampLen];
    std::int64_t r = os::read_at(t.fd, b, kStampLen, kStampAt);
    if (r < 0) fail_io(EG_READ, "Read error", t, op, static_cast<int>(r));
    if (r < static_cast<std::int64_t>(kStampLen))
      fail(table_error(EG_CORRUPTION, "Corruption detected: the header is cut off", t.path, op));
    t.header_count = read_u32(b + 3);
    if (prior) {
      prior->size = size;
      std::copy(b, b + kStampLen, prior->stamp);
    }
  }
  return static_cast<long>(std::min(t.header_count, by_size));
}

long count_of(Table& t, const char* op) {
  long n = file_count(t, op);
  t.known = n;
  return t.pending_append ? std::max(n, t.recno) : n;
}

void load(Table& t, const char* op) {
  if (t.loaded) return;
  t.rec.assign(t.h.record_len, ' ');
  if (!t.at_end) {
    std::int64_t r = os::read_at(t.fd, t.rec.data(), t.rec.size(), record_offset(t, t.recno));
    if (r < 0) fail_io(EG_READ, "Read error", t, op, static_cast<int>(r));
    if (r < static_cast<std::int64_t>(t.rec.size()))
      fail(table_error(EG_READ, "Read error: record " + std::to_string(t.recno) + " is not whole in the file",
                       t.path, op));
  }
  t.loaded = true;
  if (t.mark_only) {
    t.mark_only = false;
    t.rec[0] = '*';
    t.dirty = true;
  }
}

// ---- Locks ----

void unlock_header(Table& t) { os::unlock_range(t.fd, kHeaderLockAt, 1); }

void release_record_locks(Table& t, long keep = 0) {
  for (auto it = t.rec_locks.begin(); it != t.rec_locks.end();) {
    if (*it == keep) {
      ++it;
      continue;
    }
    os::unlock_range(t.fd, kLockBase + *it, 1);
    it = t.rec_locks.erase(it);
  }
}

// ---- Writing ----

// Puts the file back as the append found it: its size, the bytes the new
// record was written over (the old end-of-file byte) and the header's stamp.
void undo_append(const Table& t, std::int64_t off, const std::string& overwritten) {
  os::truncate_file(t.fd, t.prior.size);
  if (!overwritten.empty()) os::write_at(t.fd, overwritten.data(), overwritten.size(), off);
  os::write_at(t.fd, t.prior.stamp, kStampLen, kStampAt);
}

// Writes the area's pending record. A new record goes to the file in one
// write, together with the end-of-file byte, while the header lock is still
// held; then the header takes the new count and the lock is released. When
// a write fails (a full disk, an I/O error), the file is put back as it was
// before the append, still under the header lock, so no one sees a part of
// the record.
void flush(Table& t, const char* op) {
  if (t.pending_append) {
    t.pending_append = false;
    t.dirty = false;
    std::string bytes = t.rec + kEofByte;
    const std::int64_t off = record_offset(t, t.recno);
    // The bytes the record goes over (normally the old end-of-file byte).
    std::string overwritten(static_cast<std::size_t>(std::clamp<std::int64_t>(
                                t.prior.size - off, 0, static_cast<std::int64_t>(bytes.size()))),
                            '\0');
    int r = 0;
    if (!overwritten.empty()) {
      std::int64_t got = os::read_at(t.fd, overwritten.data(), overwritten.size(), off);
      if (got < 0) r = static_cast<int>(got);
      else overwritten.resize(static_cast<std::size_t>(got));
    }
    if (r == 0) {
      r = os::write_at(t.fd, bytes.data(), bytes.size(), off);
      if (r == 0) {
        os::LocalTime now = os::local_now();
        char hdr[kStampLen];
        hdr[0] = static_cast<char>((now.year - 1900) & 0xFF);
        hdr[1] = static_cast<char>(now.month);
        hdr[2] = static_cast<char>(now.day);
        write_u32(hdr + 3, static_cast<std::uint32_t>(t.recno));
        r = os::write_at(t.fd, hdr, sizeof hdr, kStampAt);
      }
      if (r < 0) undo_append(t, off, overwritten);
    }
    t.unsynced = true;  // also after a failed write: part of it may be in the file
    unlock_header(t);
    if (r < 0) {
      t.loaded = false;
      fail_io(EG_WRITE, "Write error", t, op, r);
    }
    return;
  }
  if (t.dirty || t.mark_only) {
    // A record that was only marked is not read for it: its flag byte alone
    // is written.
    bool whole = t.dirty;
    t.dirty = false;
    t.mark_only = false;
    int r = whole ? os::write_at(t.fd, t.rec.data(), t.rec.size(), record_offset(t, t.recno))
                  : os::write_at(t.fd, "*", 1, record_offset(t, t.recno));
    t.unsynced = true;
    if (r < 0) {
      t.loaded = false;
      fail_io(EG_WRITE, "Write error", t, op, r);
    }
  }
}

// Writes every new record pending in any area of this process, releasing
// their header locks. An append does this before it waits for a header
// lock, so the process never waits while it holds one: it cannot wait on
// itself (two areas on one file) nor deadlock with another process.
void flush_pending_appends(const char* op) {
  for (auto& [n, t] : areas().tables)
    if (t->pending_append) flush(*t, op);
}

void close_table(int area) {
  Areas& a = areas();
  auto it = a.tables.find(area);
  if (it == a.tables.end()) return;
  std::unique_ptr<Table> t = std::move(it->second);
  a.tables.erase(it);
  // The area is free and the file is closed whatever flushing does.
  struct Closer {
    Table& t;
    ~Closer() {
      if (t.pending_append) unlock_header(t);
      if (t.file_locked) os::unlock_range(t.fd, kFileLockAt, kFileLockLen);
      release_record_locks(t);
      os::close_file(t.fd);
    }
  } closer{*t};
  flush(*t, "close");
}

std::string default_alias(const std::string& host) {
  std::string name = host.substr(host.find_last_of('/') + 1);
  std::string::size_type dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return upper(name);
}

}  // namespace

// ---- Work areas ----

int current_area() { return areas().current; }

int select_free_area() {
  Areas& a = areas();
  int n = 1;
  while (a.tables.count(n)) ++n;
  a.current = n;
  return n;
}

void select_area(int n) {
  if (n <= 0) {
    select_free_area();
    return;
  }
  areas().current = n;
}

void select_alias(std::string_view alias) {
  std::string key = upper_trim(alias);
  for (auto& [n, t] : areas().tables) {
    if (t->alias == key) {
      areas().current = n;
      return;
    }
  }
  fail(table_error(EG_NOALIAS, "Alias does not exist", "", std::string(alias)));
}

std::string alias() {
  Table* t = current_table();
  return t ? t->alias : std::string();
}

bool used() { return current_table() != nullptr; }

// ---- Opening and closing ----

bool open(std::string_view path, std::string_view alias) {
  std::string host = host_path(path);
  close_table(areas().current);
  std::string a = alias.empty() ? default_alias(host) : upper_trim(alias);
  for (auto& [n, t] : areas().tables)
    if (t->alias == a) fail(table_error(EG_DUPALIAS, "Alias already in use", "", a));

  int fd = os::open_file(host, os::OpenMode::read_write);
  if (fd < 0) {
    ErrorObject e = table_error(EG_OPEN, "Open error: " + os::error_text(fd), host, "open", os::dos_code(fd, host));
    e.can_default = true;
    raise(e);  // the handler let it default: the area stays empty
    return false;
  }
  auto t = std::make_unique<Table>();
  t->fd = fd;
  t->path = host;
  t->alias = a;
  // Until the table is in its area, any failure must close the descriptor.
  struct FdGuard {
    int fd;
    ~FdGuard() {
      if (fd >= 0) os::close_file(fd);
    }
  } guard{fd};

  // One read for the fixed part, the header of a table of up to 31 fields
  // and its first records. A read that stops short has reached the end of
  // the file, and so gives its size; otherwise the size is asked only when
  // the header or the first record goes past what was read.
  char first[kFirstRead];
  std::int64_t got = os::read_at(fd, first, sizeof first, 0);
  if (got < 0) fail_io(EG_READ, "Read error", *t, "open", static_cast<int>(got));
  std::string_view bytes(first, static_cast<std::size_t>(got));
  std::int64_t size = got;  // the whole file, or at least this much of it
  std::uint32_t hl = header_len_of(bytes);
  std::uint32_t rl = bytes.size() >= kPrefixLen ? read_u16(bytes.data() + 10) : 0;
  std::string longer;  // a header longer than the first read
  if (bytes.size() == kFirstRead && static_cast<std::size_t>(hl) + rl > bytes.size()) {
    size = os::file_size(fd);
    if (size < 0) fail_io(EG_READ, "Read error", *t, "open", static_cast<int>(size));
    if (hl > bytes.size() && hl <= size) {
      longer.resize(hl);
      got = os::read_at(fd, longer.data(), hl, 0);
      if (got < 0) fail_io(EG_READ, "Read error", *t, "open", static_cast<int>(got));
      longer.resize(static_cast<std::size_t>(got));
      bytes = longer;
    }
  }
  std::string problem = parse_header(bytes, size, &t->h);
  if (!problem.empty()) fail(table_error(EG_CORRUPTION, "Corruption detected: " + problem, host, "open"));
  // The count as these bytes state it (at least the records known to be in
  // the file; whether there is a first record, exactly).
  t->header_count = t->h.count;
  long count = static_cast<long>(std::min(t->h.count, whole_records(t->h, size)));
  t->known = count;
  t->recno = 1;
  t->at_end = count < 1;
  guard.fd = -1;
  areas().tables[areas().current] = std::move(t);
  return true;
}

void close() { close_table(areas().current); }

void close_all() {
  std::vector<int> open_areas;
  for (auto& [n, t] : areas().tables) open_areas.push_back(n);
  for (int n : open_areas) close_table(n);
}

// Only a table written since its last flush to disk is flushed again: a
// writer commits while it holds the file lock of a shared table, and the
// flush of every other open table would lengthen that hold for nothing.
void commit_all(bool to_disk) {
  for (auto& [n, t] : areas().tables) {
    flush(*t, "commit");
    if (to_disk && t->unsynced) {
      int r = os::sync(t->fd);
      if (r < 0) fail_io(EG_WRITE, "Write error", *t, "commit", r);
      t->unsynced = false;
    }
  }
}

// ---- Locks ----

bool file_lock() {
  Table& t = need_table("file lock");
  flush(t, "file lock");
  release_record_locks(t);
  if (t.file_locked) return true;
  int err = 0;
  switch (os::lock_range(t.fd, kFileLockAt, kFileLockLen, false, &err)) {
    case os::LockResult::granted:
      t.file_locked = true;
      t.loaded = false;  // read the current record afresh under the lock
      return true;
    case os::LockResult::busy: return false;
    case os::LockResult::failed: break;
  }
  fail_io(EG_LOCK, "Lock error", t, "file lock", err);
}

bool record_lock() {
  Table& t = need_table("record lock");
  flush(t, "record lock");
  if (t.file_locked) return true;  // the file lock covers every record
  release_record_locks(t, t.recno);
  if (t.rec_locks.count(t.recno)) return true;
  int err = 0;
  switch (os::lock_range(t.fd, kLockBase + t.recno, 1, false, &err)) {
    case os::LockResult::granted:
      t.rec_locks.insert(t.recno);
      t.loaded = false;  // read the record afresh under the lock
      return true;
    case os::LockResult::busy: return false;
    case os::LockResult::failed: break;
  }
  fail_io(EG_LOCK, "Lock error", t, "record lock", err);
}

void unlock() {
  Table* t = current_table();
  if (!t) return;
  flush(*t, "unlock");
  if (t->file_locked) {
    os::unlock_range(t->fd, kFileLockAt, kFileLockLen);
    t->file_locked = false;
  }
  release_record_locks(*t);
}

// ---- Records ----

bool append_blank() {
  Table& t = need_table("append");
  set_network_error(false);
  flush_pending_appends("append");
  int err = 0;
  if (os::lock_range(t.fd, kHeaderLockAt, 1, true, &err) != os::LockResult::granted)
    fail_io(EG_LOCK, "Lock error", t, "append", err);
  long n;
  try {
    n = file_count(t, "append", &t.prior) + 1;
  } catch (...) {
    unlock_header(t);
    throw;
  }
  if (!t.file_locked) {
    release_record_locks(t);
    os::LockResult r = os::lock_range(t.fd, kLockBase + n, 1, false, &err);
    if (r != os::LockResult::granted) {
      unlock_header(t);
      if (r == os::LockResult::failed) fail_io(EG_LOCK, "Lock error", t, "append", err);
      ErrorObject e = table_error(EG_APPENDLOCK, "Append lock failed", t.path, "append");
      e.can_default = true;
      raise(e);  // defaulted: nothing was added (t may be gone now: not touched again)
      return false;
    }
    t.rec_locks.insert(n);
  }
  // The record is kept here until it is committed; the header lock is held
  // until then, so other appenders wait and no one sees it before it is whole.
  t.recno = n;
  t.at_end = false;
  t.rec.assign(t.h.record_len, ' ');
  t.loaded = true;
  t.dirty = true;
  t.pending_append = true;
  return true;
}

void go_to(long n) {
  Table& t = need_table("move");
  flush(t, "move");
  // A record counted is still there (records are only appended): only a
  // move past the records at the last count reads the count again.
  long count = n >= 1 && n <= t.known ? t.known : count_of(t, "move");
  if (n >= 1 && n <= count) {
    t.recno = n;
    t.at_end = false;
  } else {
    t.recno = count + 1;
    t.at_end = true;
  }
  t.loaded = false;
}

long record_number() {
  Table* t = current_table();
  return t ? t->recno : 0;
}

long record_count() {
  Table* t = current_table();
  return t ? count_of(*t, "record count") : 0;
}

bool at_end() {
  Table* t = current_table();
  return t ? t->at_end : true;
}

bool deleted() {
  Table* t = current_table();
  if (!t || t->at_end) return false;
  load(*t, "deleted");
  return t->rec[0] == '*';
}

static bool holds_lock(const Table& t) { return t.file_locked || t.rec_locks.count(t.recno) > 0; }

void mark_deleted() {
  Table& t = need_table("delete");
  if (!holds_lock(t)) fail(table_error(EG_UNLOCKED, "Lock required", t.path, "delete"));
  if (t.at_end) return;  // no record to mark
  if (!t.loaded) {
    t.mark_only = true;
    return;
  }
  t.rec[0] = '*';
  t.dirty = true;
}

// ---- Fields ----

// The stored names are upper case; the name asked for is compared trimmed
// and in any case, without building a copy of it.
static bool names_field(const std::string& stored, std::string_view name) {
  if (name.size() != stored.size()) {
    // Only a name with blanks around it can still be this one.
    std::size_t b = name.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return false;
    name = name.substr(b, name.find_last_not_of(' ') - b + 1);
    if (name.size() != stored.size()) return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != stored[i]) return false;
  }
  return true;
}

static const Field& find_field(const Table& t, std::string_view name, const char* op) {
  for (const Field& f : t.h.fields)
    if (names_field(f.name, name)) return f;
  fail(table_error(EG_NOVAR, "Field does not exist", t.path, std::string(op) + " " + std::string(name)));
}

Value field_get(std::string_view name) {
  Table& t = need_table("field read");
  const Field& f = find_field(t, name, "field read");
  load(t, "field read");
  return Value(t.rec.substr(static_cast<std::size_t>(f.offset), static_cast<std::size_t>(f.width)));
}

void field_put(std::string_view name, const Value& v) {
  Table& t = need_table("field write");
  const Field& f = find_field(t, name, "field write");
  if (!v.is_text())
    fail(table_error(EG_DATATYPE, "Data type error: a field takes a text, not " + std::string(type_name(v.type())),
                     t.path, "field write " + f.name));
  // Writing the empty record after the end would extend the file outside
  // the append protocol; a shared record is written only under its lock.
  if (t.at_end) fail(table_error(EG_WRITE, "Write error: no record here (past the last record)", t.path,
                                 "field write " + f.name));
  if (!holds_lock(t)) fail(table_error(EG_UNLOCKED, "Lock required", t.path, "field write " + f.name));
  load(t, "field write");
  // Cut to the width or filled up with blanks, in place.
  const std::string& text = v.str();
  auto width = static_cast<std::size_t>(f.width);
  std::size_t n = std::min(text.size(), width);
  char* to = t.rec.data() + f.offset;
  text.copy(to, n);
  std::fill(to + n, to + width, ' ');
  t.dirty = true;
}

std::vector<Field> fields() {
  Table* t = current_table();
  return t ? t->h.fields : std::vector<Field>();
}

bool has_field(std::string_view name) {
  Table* t = current_table();
  if (!t) return false;
  for (const Field& f : t->h.fields)
    if (names_field(f.name, name)) return true;
  return false;
}

// ---- Files ----

void create(std::string_view path, std::vector<Field> fields) {
  std::string host = host_path(path);
  for (Field& f : fields) {
    f.name = upper(f.name);
    if (f.name.empty() || f.name.size() > 10 || f.width < 1 || f.width > 255)
      fail(table_error(EG_ARG, "Argument error: bad field " + f.name, host, "create"));
  }
  if (fields.empty()) fail(table_error(EG_ARG, "Argument error: a table needs a field", host, "create"));
  os::LocalTime now = os::local_now();
  std::string bytes = build_header(fields, 0, now.year, now.month, now.day) + kEofByte;
  int fd = os::open_file(host, os::OpenMode::create);
  if (fd < 0) fail(table_error(EG_CREATE, "Create error: " + os::error_text(fd), host, "create", os::dos_code(fd, host)));
  int r = os::write_at(fd, bytes.data(), bytes.size(), 0);
  os::close_file(fd);
  if (r < 0) fail(table_error(EG_CREATE, "Create error: " + os::error_text(r), host, "create", os::dos_code(r, host)));
}

void reset_areas() {
  close_all();
  areas().current = 1;
}

}  // namespace plat::dbf
