/*
 * Creates, reads, copies, replaces and flushes files through POSIX calls, turning each failed
 * call's errno into an error. write_private_file is built from the smaller steps here: write_all
 * fills a temporary file, rename_over puts it in place, and sync_dir makes the new name durable.
 * copy_fd_private flushes the copy's bytes but not its folder, so a caller that needs the entry
 * itself to survive a crash must call sync_dir.
 */
#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vesk {
namespace fs = std::filesystem;

namespace {

// Builds the path one component at a time and tries mkdir on each, rather than checking first, so
// another process creating the same folder meanwhile does no harm. For "/a/b" it tries "/", "/a"
// and "/a/b".
Result<void> make_dirs_with(const fs::path& dir, unsigned last_mode, unsigned parent_mode) {
  fs::path partial;
  auto last = std::prev(dir.end());
  for (auto it = dir.begin(); it != dir.end(); ++it) {
    partial /= *it;
    if (it->empty()) continue;
    if (::mkdir(partial.c_str(), it == last ? last_mode : parent_mode) == 0) continue;
    // Saved before stat can overwrite errno, so the error returned is mkdir's own. stat follows
    // links, so a link to a directory is accepted as one.
    int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return std::unexpected(io_error(err));
  }
  return {};
}

}  // namespace

Result<void> make_dirs(const fs::path& dir, unsigned mode) {
  return make_dirs_with(dir, mode, 0777);
}

Result<void> make_private_dirs(const fs::path& dir) {
  return make_dirs_with(dir, kPrivateDirMode, kPrivateDirMode);
}

// Follows links, so a dangling link counts as missing, as does a path that stat cannot reach.
bool entry_exists(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

Result<std::string> read_whole_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_error(errno));
  std::string out;
  char buf[4096];
  for (;;) {
    // A read may return less than the buffer, so only 0 means the end: a file of 5000 bytes
    // typically takes reads of 4096, 904 and 0.
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

namespace {

// One write may take only part of the data. If 6000 of 10000 bytes go out, the next call starts at
// offset 6000 with 4000 left. A size of 0 succeeds without writing.
Result<void> write_all(const UniqueFd& fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd.get(), data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    done += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

Result<void> write_private_file(const fs::path& path, std::span<const unsigned char> bytes) {
  std::string tmp = path.string() + ".tmp.XXXXXX";
  // mkstemp replaces the X's in place, so `tmp` holds the real name for the rename and the unlink
  // below.
  UniqueFd fd(::mkstemp(tmp.data()));
  if (!fd) return std::unexpected(io_error(errno));
  auto written = write_all(fd, bytes.data(), bytes.size());
  // Flushed before the rename: after a crash the name never points at a file whose bytes
  // did not reach the disk.
  if (written && ::fsync(fd.get()) != 0) written = std::unexpected(io_error(errno));
  fd.reset();
  if (written) written = rename_over(tmp, path);
  // Every failure up to the rename removes the temporary file and leaves `path` untouched.
  if (!written) {
    ::unlink(tmp.c_str());
    return written;
  }
  // An error from here means that the new file is already in place but its name may not be on disk
  // yet.
  return sync_dir(path.parent_path());
}

Result<void> create_private_file(const fs::path& path) {
  UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode));
  if (!out) return std::unexpected(io_error(errno));
  return {};
}

Result<void> create_private_file_if_missing(const fs::path& path) {
  if (entry_exists(path)) return {};
  return create_private_file(path);
}

Result<void> copy_fd_private(const UniqueFd& in, const fs::path& to, std::uint64_t cap,
                             const std::string& too_big) {
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode));
  if (!out) return std::unexpected(io_error(errno));
  // The mode given to open applies only to a file it creates, so an existing one is made private
  // here, before any byte is copied into it.
  if (::fchmod(out.get(), kPrivateFileMode) != 0) return std::unexpected(io_error(errno));
  unsigned char buf[1 << 16];
  std::uint64_t copied = 0;
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    // Checked before the block is written, so `to` never holds more than `cap` bytes. With a cap
    // of 100000 and full reads of 65536, the second block brings the count to 131072 and is
    // refused; the first stays in `to`.
    if (copied > cap) return fail(too_big);
    TRY(write_all(out, buf, static_cast<std::size_t>(n)));
  }
  if (::fsync(out.get()) != 0) return std::unexpected(io_error(errno));
  return {};
}

Result<void> copy_private(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return std::unexpected(io_error(errno));
  // The byte count cannot pass UINT64_MAX, so this copy has no limit.
  return copy_fd_private(in, to, UINT64_MAX, "");
}

Result<void> remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error(errno));
}

// Replaces `to` in one step, provided both paths are on the same filesystem. Nothing is flushed
// here.
Result<void> rename_over(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

Result<void> sync_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_error(errno));
  if (::fsync(fd.get()) != 0) return std::unexpected(io_error(errno));
  return {};
}

Result<void> sync_dir(const fs::path& dir) {
  // A bare file name has an empty parent path, which stands for the current folder.
  UniqueFd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::unexpected(io_error(errno));
  if (::fsync(fd.get()) != 0) return std::unexpected(io_error(errno));
  return {};
}

}  // namespace vesk
