// The DBF file format (the level 3 layout), without any file access.
//
// Layout: a 32-byte header (version, date of last update, record count at
// 4-7, header length at 8-9, record length at 10-11, little-endian), one
// 32-byte field descriptor per field (name in bytes 0-10, type letter at
// 11, width at 16, decimals at 17; bytes 12-15 are ignored, since some
// writers keep field offsets there), the end mark 0x0D, then the records
// from the header length on. Each record is a deletion-flag byte (" " or
// "*") and the fields' bytes; other writers may end the file with 0x1A.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dbf {

struct Field {
  std::string name;  // upper case
  char type = 'C';
  int width = 0;
  int decimals = 0;
  int offset = 0;  // within the record; 1 for the first field (after the flag)
};

struct Header {
  std::uint8_t version = 3;
  std::uint32_t count = 0;  // record count as the header states it
  std::uint32_t header_len = 0;
  std::uint32_t record_len = 0;
  std::vector<Field> fields;
};

constexpr std::size_t kPrefixLen = 32;  // the fixed part, enough for header_len_of
constexpr char kEndMark = 0x0D;
constexpr char kEofByte = 0x1A;

std::uint32_t read_u16(const char* p);
std::uint32_t read_u32(const char* p);
void write_u32(char* p, std::uint32_t v);

// The header length stated by the first kPrefixLen bytes.
std::uint32_t header_len_of(std::string_view prefix);

// Checks and reads a header: `bytes` are the file's first bytes (at least
// its header length of them, or the whole file when shorter) and
// `file_size` its size. Returns "" and fills *out when the header fits the
// file; otherwise a description of what does not fit.
std::string parse_header(std::string_view bytes, std::int64_t file_size, Header* out);

// Records wholly present in a file of `file_size` bytes (a trailing 0x1A or
// a record still being written is not counted).
std::uint32_t whole_records(const Header& h, std::int64_t file_size);

// The bytes of a header for `fields` and `count` records, dated y/m/d; the
// fields' offsets are filled in, the record length is 1 + their widths.
std::string build_header(std::vector<Field>& fields, std::uint32_t count, int year, int month, int day);

}  // namespace plat::dbf
