#include "lib/audit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "base/text.h"
#include "lib/clock.h"
#include "lib/digests.h"
#include "platform/unique_fd.h"

namespace vesk {
namespace {

std::string_view without_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool is_blank(std::string_view line) {
  return trim(line).empty();
}

// The entry a new one chains to, if this line is one: its entryHash, and its event and
// payloadHash when they are text. Lines that are not UTF-8, not JSON, not objects or without
// a string entryHash are passed over: one damaged line must not stop every later audited
// command.
struct Chained {
  std::string hash;
  std::string event;
  std::string payload_hash;
};

std::optional<Chained> chained_entry(std::string_view raw) {
  auto line = without_cr(raw);
  if (is_blank(line) || !is_valid_utf8(line)) return std::nullopt;
  auto value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  auto it = value.find("entryHash");
  if (it == value.end() || !it->is_string()) return std::nullopt;
  auto text = [&](const char* key) {
    auto field = value.find(key);
    return field != value.end() && field->is_string() ? field->get<std::string>() : std::string();
  };
  return Chained{it->get<std::string>(), text("event"), text("payloadHash")};
}

struct Tail {
  std::optional<Chained> last;
  bool ends_with_line_feed = true;  // also for an empty log
};

Result<void> pread_all(int fd, char* into, std::size_t n, off_t at) {
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, into + got, n - got, at + static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return std::unexpected(io_error(errno));
    if (r == 0) return fail(ErrorKind::Io, "audit.log shrank while it was read");
    got += static_cast<std::size_t>(r);
  }
  return {};
}

// Walks the log backwards from its end, so that one append costs the same however long the
// log has grown. Each byte is looked at once and only lines short enough to be an entry are
// read: a line longer than that (a damaged or planted log) is passed over without copying.
Result<Tail> read_tail(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::unexpected(io_error(errno));
  Tail tail;
  constexpr std::size_t kChunk = 16 * 1024;
  std::string buf(kChunk, '\0');
  std::string line;
  off_t pos = st.st_size;
  off_t line_end = pos;  // the end of the line whose start is still ahead of the walk
  // The line [start, line_end), if it carries an entry's hash.
  auto look_at = [&](off_t start) -> Result<std::optional<Chained>> {
    auto length = static_cast<std::uint64_t>(line_end - start);
    if (length == 0 || length > kMaxAuditLineBytes) return std::nullopt;
    line.resize(length);
    TRY(pread_all(fd, line.data(), line.size(), start));
    return chained_entry(line);
  };
  while (pos > 0) {
    auto n = static_cast<std::size_t>(std::min<off_t>(pos, kChunk));
    pos -= static_cast<off_t>(n);
    TRY(pread_all(fd, buf.data(), n, pos));
    if (line_end == st.st_size && pos + static_cast<off_t>(n) == st.st_size)
      tail.ends_with_line_feed = buf[n - 1] == '\n';
    for (std::size_t i = n; i > 0; --i) {
      if (buf[i - 1] != '\n') continue;
      off_t at = pos + static_cast<off_t>(i - 1);
      auto entry = TRY(look_at(at + 1));
      if (entry) {
        tail.last = std::move(entry);
        return tail;
      }
      line_end = at;
    }
  }
  tail.last = TRY(look_at(0));
  return tail;
}

Result<void> write_all(int fd, std::string_view text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_error(errno));
    done += static_cast<std::size_t>(n);
  }
  return {};
}

// Calls fn(line number, line) for each line of the log as the log defines lines: up to a
// line feed, without it and a carriage return before it; a last line without a line feed
// still counts. Reads in blocks, so memory stays flat however long the log is.
template <class F>
Result<void> for_each_line(const std::filesystem::path& path, F&& fn) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(io_error(errno));
  constexpr std::size_t kBlock = 256 * 1024;
  std::string buf;
  std::uint64_t number = 0;
  std::size_t start = 0;  // where the unfinished line begins in buf
  for (;;) {
    if (start > 0) {
      buf.erase(0, start);
      start = 0;
    }
    auto old = buf.size();
    buf.resize(old + kBlock);
    ssize_t n = ::read(file.get(), buf.data() + old, kBlock);
    if (n < 0) {
      buf.resize(old);
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    buf.resize(old + static_cast<std::size_t>(n));
    if (n == 0) break;
    std::string_view view(buf);
    for (auto nl = view.find('\n', old); nl != std::string_view::npos;
         nl = view.find('\n', start)) {
      fn(++number, without_cr(view.substr(start, nl - start)));
      start = nl + 1;
    }
  }
  if (start < buf.size()) fn(++number, without_cr(std::string_view(buf).substr(start)));
  return {};
}

struct AuditEntry {
  std::int64_t ts = 0;
  std::string event;
  std::string payload_hash;
  std::string prev_hash;
  std::string entry_hash;
};

Result<std::string> string_member(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) return fail(std::string("missing field `") + key + "`");
  if (!it->is_string())
    return fail(std::string("invalid type for `") + key + "`: expected a string, found " +
                it->type_name());
  return it->get<std::string>();
}

// The writer's own form (a flat object of plain strings and integers, no escapes, no
// white space) read without a general JSON parser: the verifier meets little else, and
// this is most of its time. Anything it does not recognise goes to the full decoder.
std::optional<AuditEntry> decode_plain_entry(std::string_view line) {
  if (line.size() < 2 || line.front() != '{' || line.back() != '}') return std::nullopt;
  AuditEntry entry;
  unsigned seen = 0;
  std::size_t i = 1;
  auto plain_string = [&](std::string_view& out) {
    if (i >= line.size() || line[i] != '"') return false;
    auto start = ++i;
    while (i < line.size() && line[i] != '"') {
      auto c = static_cast<unsigned char>(line[i]);
      if (c == '\\' || c < 0x20) return false;
      ++i;
    }
    if (i >= line.size()) return false;
    out = line.substr(start, i - start);
    ++i;
    return true;
  };
  while (true) {
    std::string_view key;
    if (!plain_string(key) || i >= line.size() || line[i] != ':') return std::nullopt;
    ++i;
    unsigned bit = 0;
    std::string* text = nullptr;
    if (key == "entryHash") {
      bit = 1, text = &entry.entry_hash;
    } else if (key == "event") {
      bit = 2, text = &entry.event;
    } else if (key == "payloadHash") {
      bit = 4, text = &entry.payload_hash;
    } else if (key == "prevHash") {
      bit = 8, text = &entry.prev_hash;
    } else if (key == "ts") {
      bit = 16;
    } else {
      return std::nullopt;
    }
    if (seen & bit) return std::nullopt;  // duplicate keys: leave to the full decoder
    seen |= bit;
    if (text) {
      std::string_view value;
      if (!plain_string(value)) return std::nullopt;
      text->assign(value);
    } else {
      auto start = i;
      if (i < line.size() && line[i] == '-') ++i;
      auto digits = i;
      while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
      if (i == digits || (line[digits] == '0' && i - digits > 1)) return std::nullopt;
      auto r = std::from_chars(line.data() + start, line.data() + i, entry.ts);
      if (r.ec != std::errc() || r.ptr != line.data() + i) return std::nullopt;
    }
    if (i >= line.size()) return std::nullopt;
    if (line[i] == '}') break;
    if (line[i] != ',') return std::nullopt;
    ++i;
  }
  if (i != line.size() - 1 || seen != 31) return std::nullopt;
  return entry;
}

Result<AuditEntry> decode_entry(std::string_view line) {
  if (!is_valid_utf8(line)) return fail("line is not valid UTF-8");
  if (auto plain = decode_plain_entry(line)) return std::move(*plain);
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(line);
  } catch (const nlohmann::json::exception& e) {
    // Not only syntax: a number past the range of a double ("ts":1e400) throws out_of_range.
    return fail(e.what());
  }
  if (!value.is_object())
    return fail(std::string("expected an object, found ") + value.type_name());
  AuditEntry entry;
  auto ts = value.find("ts");
  if (ts == value.end()) return fail("missing field `ts`");
  if (ts->is_number_integer() &&
      (!ts->is_number_unsigned() ||
       ts->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)))
    entry.ts = ts->get<std::int64_t>();
  else
    return fail("invalid type for `ts`: expected a signed 64-bit integer");
  auto take = [&](const char* key, std::string& out) -> Result<void> {
    out = TRY(string_member(value, key));
    return {};
  };
  for (auto [key, member] :
       {std::pair{"entryHash", &entry.entry_hash}, std::pair{"event", &entry.event},
        std::pair{"payloadHash", &entry.payload_hash}, std::pair{"prevHash", &entry.prev_hash}}) {
    if (auto r = take(key, *member); !r) return std::unexpected(r.error());
  }
  return entry;
}

}  // namespace

std::string audit_entry_input(std::int64_t ts, std::string_view event,
                              std::string_view payload_hash, std::string_view prev_hash) {
  std::string input = std::to_string(ts);
  input.append("|").append(event).append("|").append(payload_hash).append("|").append(prev_hash);
  return input;
}

namespace {

Result<void> append_entry(const std::filesystem::path& log, std::string_view event,
                          const nlohmann::json& payload, bool unless_last) {
  // nlohmann::json keeps object keys sorted, so dump() is already the canonical form; text
  // that is not UTF-8 is written with replacement characters rather than failing the event.
  auto payload_text = payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  auto payload_hash = hash_text(payload_text);

  // One descriptor, held under an exclusive lock from reading the last entry until the new
  // one is written: a second copy of the app on the same data directory (or any other
  // writer that takes the lock) then chains to this entry instead of to the same parent.
  UniqueFd file(::open(log.c_str(), O_RDWR | O_APPEND | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(io_error(errno));
  while (::flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return std::unexpected(io_error(errno));
  }
  Tail tail = TRY(read_tail(file.get()));
  std::string event_text(event);
  if (unless_last && tail.last && tail.last->event == event_text &&
      tail.last->payload_hash == payload_hash)
    return {};
  std::string prev_hash = tail.last ? tail.last->hash : std::string(kAuditAnchor);
  auto ts = now_ts();
  auto entry_hash = hash_text(audit_entry_input(ts, event_text, payload_hash, prev_hash));

  nlohmann::json line = {{"entryHash", entry_hash},
                         {"event", event_text},
                         {"payloadHash", payload_hash},
                         {"prevHash", prev_hash},
                         {"ts", ts}};
  // A log cut short inside a line (an interrupted write, an outside edit) gets its line
  // ended first, so the new entry never shares a line with the damaged one.
  std::string text = tail.ends_with_line_feed ? "" : "\n";
  text += line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  text += "\n";

  // Closing the descriptor releases the lock.
  return write_all(file.get(), text);
}

}  // namespace

Result<void> append_audit(AppState& state, std::string_view event, const nlohmann::json& payload) {
  return append_entry(state.audit_log_path, event, payload, false);
}

Result<void> append_audit_once(const std::filesystem::path& log, std::string_view event,
                               const nlohmann::json& payload) {
  return append_entry(log, event, payload, true);
}

Result<std::vector<std::string>> get_audit_tail(AppState& state, std::uint64_t limit) {
  std::vector<std::string> lines;
  bool utf8 = true;
  TRY(for_each_line(state.audit_log_path, [&](std::uint64_t, std::string_view line) {
    utf8 = utf8 && is_valid_utf8(line);
    if (!is_blank(line)) lines.emplace_back(line);
  }));
  if (!utf8) return fail(ErrorKind::Io, "stream did not contain valid UTF-8");
  if (limit < lines.size())
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(limit));
  return lines;
}

Result<void> check_audit_line_lengths(const std::filesystem::path& path) {
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return std::unexpected(io_error(errno));
  std::string buf(256 * 1024, '\0');
  std::uint64_t run = 0;  // bytes since the last line feed
  for (;;) {
    ssize_t n = ::read(file.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(io_error(errno));
    if (n == 0) return {};
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
      run = buf[i] == '\n' ? 0 : run + 1;
      if (run > kMaxAuditLineBytes)
        return fail("audit.log holds a line longer than " +
                    std::to_string(kMaxAuditLineBytes >> 10) + " KiB: it is no audit log");
    }
  }
}

Result<AuditVerificationReport> verify_audit_chain(AppState& state) {
  AuditVerificationReport report;
  std::string expected_prev(kAuditAnchor);
  TRY(for_each_line(state.audit_log_path, [&](std::uint64_t number, std::string_view line) {
    if (is_blank(line)) return;
    auto entry = decode_entry(line);
    if (!entry) {
      report.issues.push_back(
          {number, "parse_error", "Invalid JSON audit entry: " + entry.error().message});
      return;
    }
    if (!report.first_ts) report.first_ts = entry->ts;
    report.last_ts = entry->ts;
    if (!report.head_hash) report.head_hash = entry->entry_hash;
    if (entry->prev_hash != expected_prev)
      report.issues.push_back(
          {number, "prev_hash_mismatch",
           "Expected prevHash=" + expected_prev + " but found " + entry->prev_hash});
    auto computed = hash_text(
        audit_entry_input(entry->ts, entry->event, entry->payload_hash, entry->prev_hash));
    if (computed != entry->entry_hash)
      report.issues.push_back(
          {number, "entry_hash_mismatch",
           "Expected entryHash=" + computed + " but found " + entry->entry_hash});
    expected_prev = entry->entry_hash;
    report.tail_hash = entry->entry_hash;
    ++report.total_entries;
  }));
  report.valid = report.issues.empty();
  return report;
}

}  // namespace vesk
