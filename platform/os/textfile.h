// Text files by handle.
//
// Handles are numbers above 0; a failed create or open gives -1, and 0 or
// below means "no file" to callers. Every call sets last_error(): 0 after
// success, otherwise the code of the failure as the error handler and the
// log expect it (2 file not found, 3 path not found, 5 access denied, 6 bad
// handle, 80 file exists; see os::dos_code). Paths are system paths, mapped
// through host_path, unless the call is told that its path is a host path
// already (PathKind::host: a Linux path, whose "\" is part of a name).
// Texts are bytes: nothing is converted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat::textfile {

enum class PathKind { system, host };

// The whole file as text; nothing when it cannot be read.
std::optional<std::string> read_all(std::string_view path);
// A new empty file (an existing one is emptied), open for reading and writing.
int create(std::string_view path);
// As create, but only when nothing of that name exists, not even a link
// (else -1, error 80); of two processes creating at once exactly one succeeds.
int create_new(std::string_view path, PathKind kind = PathKind::system);
// An existing file, for reading and writing, positioned at its start.
int open(std::string_view path);
// An existing regular file for appending: every write lands at the end of
// the file, also while other processes append to it. A symbolic link, a
// FIFO, a folder or a device is refused at once (-1), without waiting.
int open_append(std::string_view path, PathKind kind = PathKind::system);
// Moves to the end; the new position, or -1.
std::int64_t seek_end(int handle);
// Writes the text at the handle's position; the number of bytes written
// (less than the text's size on failure).
std::int64_t write(int handle, std::string_view text);
// Cuts the file back to `size` bytes; false on failure.
bool truncate(int handle, std::int64_t size);
// Takes an exclusive lock on the whole file, trying for at most
// `wait_seconds`; false when it was not granted. Closing drops it.
bool lock(int handle, double wait_seconds);
// Closes the handle; false (error 6) for a handle that is not open.
bool close(int handle);
int last_error();
// True when something of that name exists (a symbolic link counts, even
// one that names nothing).
bool exists(std::string_view path, PathKind kind = PathKind::system);
// True when the name is a regular file itself, not a link to one.
bool is_file(std::string_view path, PathKind kind = PathKind::system);

// Closes every open handle and clears last_error(), as in a fresh process
// (between tests). Handle numbers go on counting: a stale handle never
// reaches a file opened later.
void reset_handles();

}  // namespace plat::textfile
