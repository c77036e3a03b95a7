#pragma once
#include <nlohmann/json.hpp>

namespace vesk {
// Records keep their keys in field order on the wire; the audit line alone wants sorted
// keys and uses nlohmann::json directly.
using Json = nlohmann::ordered_json;
}  // namespace vesk
