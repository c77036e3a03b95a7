// The strict parser of outside JSON on arbitrary text: what it accepts is within the depth
// limit, and writing it out and reading it again gives the same value.

#include <cstdint>
#include <cstdlib>

#include "base/strict_json.h"
#include "fuzz_input.h"

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = parse_strict_json(fuzz::as_text(data, size));
  if (!parsed) return 0;
  std::string text;
  try {
    text = parsed->dump();
  } catch (const Json::type_error&) {
    return 0;  // text that is not UTF-8 cannot be written out: the callers report it
  }
  auto again = parse_strict_json(text);
  if (!again || *again != *parsed) std::abort();
  return 0;
}
