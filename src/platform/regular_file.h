#pragma once
// Opening files from places the user (or whoever filled the folder) chose: a FIFO would
// block the worker for ever, a device such as /dev/zero reads without end, and a link can
// point anywhere. Such files are opened without following a link in the last component and
// without blocking, and only a regular file (by fstat on the opened descriptor) is kept.

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/error.h"

namespace vesk {

// An open descriptor, closed with the object.
class OpenFile {
 public:
  explicit OpenFile(int fd = -1) : fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();
  int fd() const { return fd_; }

 private:
  int fd_;
};

// The file for reading, or an error: Io with the system's text when it cannot be opened
// (ELOOP for a link), General "<name> is not a regular file" for anything else.
Result<OpenFile> open_regular_file(const std::filesystem::path& path);

struct CappedText {
  std::string bytes;
  bool cut = false;  // the file holds more than `cap` bytes
};

// Reads at most `cap` bytes from the file's current position.
Result<CappedText> read_capped(const OpenFile& file, std::size_t cap);

}  // namespace vesk
