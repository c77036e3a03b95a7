#pragma once
#include <cstdint>

namespace vesk {

// Milliseconds since the Unix epoch; 0 when the clock is before it. Every stored time of
// the back end has this form.
std::int64_t now_ts();

}  // namespace vesk
