#pragma once
// The hash-chained audit log: one compact JSON line per event with sorted keys.

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/app_state.h"
#include "lib/records.h"

namespace vesk {

// The prevHash of a log's first entry; the writer and the verifier share it.
inline constexpr std::string_view kAuditAnchor = "GENESIS";

// An entry is a few hundred bytes; a line longer than this is no entry of ours.
inline constexpr std::uint64_t kMaxAuditLineBytes = 64 * 1024;

struct AuditVerificationIssue {
  std::uint64_t line = 0;
  std::string code;
  std::string detail;
};
inline constexpr auto fields_of(const AuditVerificationIssue*) {
  return std::tuple{field("line", &AuditVerificationIssue::line),
                    field("code", &AuditVerificationIssue::code),
                    field("detail", &AuditVerificationIssue::detail)};
}

struct AuditVerificationReport {
  bool valid = true;
  std::uint64_t total_entries = 0;
  std::optional<std::int64_t> first_ts;
  std::optional<std::int64_t> last_ts;
  std::optional<std::string> head_hash;
  std::optional<std::string> tail_hash;
  std::vector<AuditVerificationIssue> issues;
};
inline constexpr auto fields_of(const AuditVerificationReport*) {
  return std::tuple{field("valid", &AuditVerificationReport::valid),
                    field("totalEntries", &AuditVerificationReport::total_entries),
                    field("firstTs", &AuditVerificationReport::first_ts),
                    field("lastTs", &AuditVerificationReport::last_ts),
                    field("headHash", &AuditVerificationReport::head_hash),
                    field("tailHash", &AuditVerificationReport::tail_hash),
                    field("issues", &AuditVerificationReport::issues)};
}

// Appends one event; only the digest of the payload's compact JSON is stored.
Result<void> append_audit(AppState& state, std::string_view event, const nlohmann::json& payload);
// The same on the log at `log`, unless its last entry already is this event with this
// payload: a step that a start redoes after a crash is recorded once.
Result<void> append_audit_once(const std::filesystem::path& log, std::string_view event,
                               const nlohmann::json& payload);

// The input of an entry's hash: ts|event|payloadHash|prevHash.
std::string audit_entry_input(std::int64_t ts, std::string_view event,
                              std::string_view payload_hash, std::string_view prev_hash);

// The last `limit` non-blank lines of the log as they stand.
Result<std::vector<std::string>> get_audit_tail(AppState& state, std::uint64_t limit);
Result<AuditVerificationReport> verify_audit_chain(AppState& state);

// Fails when the log at `path` holds a line longer than kMaxAuditLineBytes: such a log is
// no audit log of ours (a restore refuses it). Reads in blocks and holds no line.
Result<void> check_audit_line_lengths(const std::filesystem::path& path);

}  // namespace vesk
