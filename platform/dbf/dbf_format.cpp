/*
 * Converts between the raw bytes of a table header and the Header and Field structs, working only
 * on memory the caller supplies. A reader can take the first kPrefixLen bytes, learn from
 * header_len_of how many the whole header needs, and pass those to parse_header; whole_records
 * then gives the count the file size supports, which may differ from the stated one. build_header
 * goes the other way and produces the layout that parse_header checks.
 */
#include "platform/dbf/dbf_format.h"

namespace plat::dbf {

std::uint32_t read_u16(const char* p) {
  // Through plain char, a byte of 0x80 or more could be negative and its sign bits would spoil the
  // higher bytes.
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8;
}

std::uint32_t read_u32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

void write_u32(char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

static void write_u16(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}

// Returns 0 for a short prefix, a length that parse_header would reject anyway.
std::uint32_t header_len_of(std::string_view prefix) {
  return prefix.size() < kPrefixLen ? 0 : read_u16(prefix.data() + 8);
}

// Letters as the "C" locale has them (the program sets no other).
static char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills a local Header and moves it to *out only after the last check, so a failed parse leaves
// *out untouched.
std::string parse_header(std::string_view bytes, std::int64_t file_size, Header* out) {
  if (file_size < static_cast<std::int64_t>(kPrefixLen) || bytes.size() < kPrefixLen)
    return "file of " + std::to_string(file_size) + " bytes is shorter than a table header";
  Header h;
  h.version = static_cast<std::uint8_t>(bytes[0]);
  h.count = read_u32(bytes.data() + 4);
  h.header_len = read_u16(bytes.data() + 8);
  h.record_len = read_u16(bytes.data() + 10);
  // The fixed part, at least one descriptor and the end mark.
  if (h.header_len < kPrefixLen + 32 + 1)
    return "header length " + std::to_string(h.header_len) + " is too small for a field";
  if (h.header_len > file_size)
    return "header length " + std::to_string(h.header_len) + " goes past the end of the file (" +
           std::to_string(file_size) + " bytes)";
  if (bytes.size() < h.header_len) return "header of " + std::to_string(h.header_len) + " bytes could not be read whole";
  // The smallest record is the flag byte plus one field of width 1.
  if (h.record_len < 2) return "record length " + std::to_string(h.record_len) + " is too small";

  h.fields.reserve((h.header_len - kPrefixLen) / 32);
  std::size_t p = kPrefixLen;
  bool ended = false;
  int offset = 1;
  while (p < h.header_len) {
    // Tested before the 32-byte check below, since the mark is a single byte and would otherwise
    // count as a cut-off descriptor. Bytes between the mark and the header length are ignored.
    if (bytes[p] == kEndMark) {
      ended = true;
      break;
    }
    std::size_t n = h.fields.size() + 1;
    if (p + 32 > h.header_len) return "field descriptor " + std::to_string(n) + " is cut off by the header length";
    const char* d = bytes.data() + p;
    Field f;
    std::size_t len = 0;
    while (len < 11 && d[len] != 0) ++len;
    f.name.assign(d, len);
    for (char& c : f.name) c = upper_ascii(c);
    while (!f.name.empty() && f.name.back() == ' ') f.name.pop_back();
    if (f.name.empty()) return "field descriptor " + std::to_string(n) + " has no name";
    f.type = upper_ascii(d[11]);
    if (f.type < 'A' || f.type > 'Z') return "field " + f.name + " has no type letter";
    f.width = static_cast<unsigned char>(d[16]);
    f.decimals = static_cast<unsigned char>(d[17]);
    if (f.width == 0) return "field " + f.name + " has width 0";
    f.offset = offset;
    offset += f.width;
    h.fields.push_back(std::move(f));
    p += 32;
  }
  if (!ended) return "the field descriptors have no end mark within the header length";
  if (h.fields.empty()) return "the table has no fields";
  // By now offset is 1 plus all widths: fields of 10 and 5 start at 1 and 11 and need a record
  // length of 16.
  if (static_cast<std::uint32_t>(offset) != h.record_len)
    return "record length " + std::to_string(h.record_len) + " does not match the fields (" +
           std::to_string(offset) + ")";
  *out = std::move(h);
  return "";
}

std::uint32_t whole_records(const Header& h, std::int64_t file_size) {
  if (file_size <= static_cast<std::int64_t>(h.header_len) || h.record_len == 0) return 0;
  // The division drops a partial tail: header 97, records of 16 and a file of 130 bytes give 33 /
  // 16 = 2, leaving out the end byte.
  std::int64_t n = (file_size - h.header_len) / h.record_len;
  return n > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<std::uint32_t>(n);
}

std::string build_header(std::vector<Field>& fields, std::uint32_t count, int year, int month, int day) {
  std::size_t header_len = kPrefixLen + 32 * fields.size() + 1;
  // The zero fill pads short names and leaves unset descriptor bytes 0.
  std::string h(header_len, '\0');
  int offset = 1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    Field& f = fields[i];
    f.offset = offset;
    offset += f.width;
    char* d = h.data() + kPrefixLen + 32 * i;
    // Stops at 10 characters so that byte 10 stays 0 and ends the name.
    for (std::size_t k = 0; k < f.name.size() && k < 10; ++k) d[k] = f.name[k];
    d[11] = f.type;
    d[16] = static_cast<char>(f.width & 0xFF);
    d[17] = static_cast<char>(f.decimals & 0xFF);
  }
  h[0] = 0x03;
  // The year is stored as one byte counted from 1900, so 2024 becomes 124.
  h[1] = static_cast<char>((year - 1900) & 0xFF);
  h[2] = static_cast<char>(month);
  h[3] = static_cast<char>(day);
  write_u32(h.data() + 4, count);
  write_u16(h.data() + 8, static_cast<std::uint32_t>(header_len));
  write_u16(h.data() + 10, static_cast<std::uint32_t>(offset));
  h[header_len - 1] = kEndMark;
  return h;
}

}  // namespace plat::dbf
