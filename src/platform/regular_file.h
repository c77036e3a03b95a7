#pragma once
// Opening files from places the user (or whoever filled the folder) chose: a FIFO would
// block the worker for ever, a device such as /dev/zero reads without end, and a link can
// point anywhere. Such files are opened without following a link in the last component and
// without blocking, and only a regular file (by fstat on the opened descriptor) is kept.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.h"
#include "platform/unique_fd.h"

namespace vesk {

struct RegularFile {
  UniqueFd fd;
  struct stat st {};
};

// The file for reading, or an error: Io with the system's text when it cannot be opened
// (ELOOP for a link), General "not a regular file" for anything else.
Result<RegularFile> open_regular_file(const std::filesystem::path& path);

struct CappedText {
  std::string bytes;
  bool cut = false;  // the file holds more than `cap` bytes
};

// Reads at most `cap` bytes from the file's current position.
Result<CappedText> read_capped(const UniqueFd& file, std::size_t cap);

}  // namespace vesk
