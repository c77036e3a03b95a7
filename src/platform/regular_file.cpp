#include "platform/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vesk {

Result<RegularFile> open_regular_file(const std::filesystem::path& path) {
  RegularFile file;
  file.fd =
      UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file.fd) return std::unexpected(io_error(errno));
  if (::fstat(file.fd.get(), &file.st) != 0) return std::unexpected(io_error(errno));
  if (!S_ISREG(file.st.st_mode)) return fail("not a regular file");
  // Reads of a regular file never block; the flag only kept the open from waiting.
  int flags = ::fcntl(file.fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(file.fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

Result<CappedText> read_capped(const UniqueFd& file, std::size_t cap) {
  CappedText out;
  char buf[1 << 16];
  // One byte past the cap says whether there was more.
  while (out.bytes.size() <= cap) {
    std::size_t want = std::min(sizeof buf, cap + 1 - out.bytes.size());
    ssize_t n = ::read(file.get(), buf, want);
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
