#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace vesk {

// Carries an event (name and JSON payload text) to every window. The desktop shell posts it
// to the page; tests collect it.
using EventSink = std::function<void(std::string_view event, const std::string& payload_json)>;

}  // namespace vesk
