#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vesk {

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) ::close(fd_);
}

Result<OpenFile> open_regular_file(const std::filesystem::path& path) {
  OpenFile file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.fd() < 0) return std::unexpected(io_error(errno));
  struct stat st;
  if (::fstat(file.fd(), &st) != 0) return std::unexpected(io_error(errno));
  if (!S_ISREG(st.st_mode)) return fail(path.filename().string() + " is not a regular file");
  // Reads of a regular file never block; the flag only kept the open from waiting.
  int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags >= 0) (void)::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

Result<CappedText> read_capped(const OpenFile& file, std::size_t cap) {
  CappedText out;
  char buf[1 << 16];
  // One byte past the cap says whether there was more.
  while (out.bytes.size() <= cap) {
    std::size_t want = std::min(sizeof buf, cap + 1 - out.bytes.size());
    ssize_t n = ::read(file.fd(), buf, want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
    out.bytes.append(buf, static_cast<std::size_t>(n));
  }
  if (out.bytes.size() > cap) {
    out.bytes.resize(cap);
    out.cut = true;
  }
  return out;
}

}  // namespace vesk
