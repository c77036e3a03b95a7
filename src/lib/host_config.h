#pragma once
// The data the desktop shell starts with: identity, the window, the content-security
// policy, the permissions and the embedded front end.

#include <string>

#include "lib/error.h"

namespace vesk {

struct HostConfig {
  std::string product_name = "VESK";
  std::string version = "0.1.0";
};

Result<HostConfig> build_host_config();

}  // namespace vesk
