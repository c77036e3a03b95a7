/*
 * Returns the defaults declared in HostConfig and has no failing path.
 */
#include "lib/host_config.h"

namespace vesk {

Result<HostConfig> build_host_config() {
  return HostConfig{};
}

}  // namespace vesk
