/*
 * Reads the system's wall clock, so a later call can return a smaller time.
 */
#include "lib/clock.h"

#include <chrono>

namespace vesk {

std::int64_t now_ts() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : ms;
}

}  // namespace vesk
