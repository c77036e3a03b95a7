#pragma once
// The one parser for JSON text that comes from outside the process: page calls, driver
// lines, stored envelopes and payloads, HTTP answers. nlohmann's own parser keeps the last
// of two equal keys and accepts any depth, and the recursive copy, comparison and dump of a
// deep value overflow the stack; this parser refuses both while it reads.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace vesk {

// Deep enough for every argument, reply and envelope we read; the outermost value is level 1.
inline constexpr std::size_t kJsonDepthLimit = 64;

struct JsonFault {
  enum class Kind { Syntax, TooDeep, RepeatedKey };
  Kind kind = Kind::Syntax;
  // "invalid JSON", "nesting deeper than 64 levels", "repeated key `cmd`"
  std::string text;
  // For Syntax: where and why, as "parse error at line 1, column 9: syntax error while
  // parsing value - invalid string: ill-formed UTF-8 byte" (the text read is never quoted).
  std::string cause;
  // For TooDeep and RepeatedKey: the value as read, with everything deeper than the limit
  // left out, so a caller can still say what the text was for (the command name of a call).
  Json outline;
};

// Decides what a repeated key means: true refuses the text (the default refuses every
// repeated key at any depth). `depth` is the level of the object holding the key. A
// repeat that is not refused keeps the last value, as nlohmann does.
using RepeatedKeyRule = std::function<bool(std::size_t depth, std::string_view key)>;

struct StrictJsonOptions {
  std::size_t depth_limit = kJsonDepthLimit;
  RepeatedKeyRule refuse_repeated;  // empty: refuse every repeat
};

// Parses the whole text (one value, surrounding white space allowed). A syntax error wins
// over a depth or repeated-key fault; of those, the first met in the text is reported.
std::expected<Json, JsonFault> parse_strict_json(std::string_view text,
                                                 const StrictJsonOptions& options = {});

// The fault with its cause: "invalid JSON: parse error at line 1, column 9: ...".
std::string describe(const JsonFault& fault);

}  // namespace vesk
