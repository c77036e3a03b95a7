#pragma once
// Files of our own data directory: private (0600, folders 0700) from the moment they exist,
// and written so that a crash leaves either the old file or the whole new one.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "base/error.h"
#include "platform/unique_fd.h"

namespace vesk {

inline constexpr mode_t kPrivateFileMode = 0600;
inline constexpr unsigned kPrivateDirMode = 0700;

// Creates each missing component of `dir`; the last one with `mode`, parents with the
// default mode. An existing directory is no error; an existing file is.
Result<void> make_dirs(const std::filesystem::path& dir, unsigned mode);

// Creates each missing component of `dir` private (kPrivateDirMode, which a umask can only
// narrow): a folder made for the user's data is the user's alone, parents included, as the
// XDG base directory rules ask of a missing data or cache folder. Existing folders keep their
// mode; an existing file is an error.
Result<void> make_private_dirs(const std::filesystem::path& dir);

bool entry_exists(const std::filesystem::path& path);

// The whole file.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Writes the file whole or not at all: the bytes go to a temporary file of a name of its own
// (mkstemp, 0600) in the same folder, flushed to disk, then renamed over `path`, and the
// folder is flushed too. Two writers at once each write their own temporary file, so `path`
// is always one whole old file or one whole new one. Leftovers of an interrupted write are
// named `<path>.tmp.XXXXXX`.
Result<void> write_private_file(const std::filesystem::path& path,
                                std::span<const unsigned char> bytes);

// An empty private file at `path`, truncating what was there.
Result<void> create_private_file(const std::filesystem::path& path);
// An empty private file at `path` unless something is there already.
Result<void> create_private_file_if_missing(const std::filesystem::path& path);

// Copies what `in` reads over `to` (created private, or truncated and made private), at most
// `cap` bytes, and flushes it to disk so that a rename of the copy never lands an empty file
// after a crash. Past the cap the copy stops with `too_big` as the error.
Result<void> copy_fd_private(const UniqueFd& in, const std::filesystem::path& to, std::uint64_t cap,
                             const std::string& too_big);
// Copies one of our own files whole.
Result<void> copy_private(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; one that is not there is no failure.
Result<void> remove_file(const std::filesystem::path& path);
Result<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// Flushes a file that another writer (SQLite) filled.
Result<void> sync_file(const std::filesystem::path& path);
// Flushes a folder's entries (a rename into it, a new file) to disk.
Result<void> sync_dir(const std::filesystem::path& dir);

}  // namespace vesk
