#include "base/strict_json.h"

#include <optional>
#include <vector>

namespace vesk {
namespace {

// nlohmann's message without its "[json.exception.…] " tag and without the text it last
// read (a peer's bytes, of any length and encoding); a number quoted in an overflow
// message is kept short.
std::string plain_cause(std::string_view message) {
  if (message.starts_with("[json.exception.")) {
    auto close = message.find("] ");
    if (close != std::string_view::npos) message.remove_prefix(close + 2);
  }
  message = message.substr(0, message.find("; last read:"));
  constexpr std::size_t kMaxCause = 160;
  std::string cause(message.substr(0, kMaxCause));
  if (message.size() > kMaxCause) {
    while (!cause.empty() && (static_cast<unsigned char>(cause.back()) & 0xC0) == 0x80)
      cause.pop_back();
    if (!cause.empty() && static_cast<unsigned char>(cause.back()) >= 0xC0) cause.pop_back();
    cause += "...";
  }
  return cause;
}

// Builds the value from nlohmann's SAX events. nlohmann's SAX parser keeps its own nesting
// on a heap vector, so a text of a million brackets costs bits, not stack frames; this
// builder stops building below the limit but keeps counting, so the parse still runs to the
// end and a syntax error later in the text is still found.
class StrictBuilder {
 public:
  explicit StrictBuilder(const StrictJsonOptions& options) : options_(options) {}

  bool null() { return place(Json(nullptr)); }
  bool boolean(bool v) { return place(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return place(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return place(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return place(Json(v)); }
  bool string(Json::string_t& v) { return place(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return place(Json(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(Json::string_t& k) {
    if (skipped_ > 0) return true;
    Json& object = *stack_.back();
    auto [at, inserted] = object.get_ref<Json::object_t&>().emplace(k, nullptr);
    if (!inserted) {
      bool refuse = options_.refuse_repeated ? options_.refuse_repeated(stack_.size(), k) : true;
      if (refuse) note(JsonFault::Kind::RepeatedKey, "repeated key `" + k + "`");
      at->second = nullptr;
    }
    slot_ = &at->second;
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    syntax_ = true;
    cause_ = plain_cause(e.what());
    return false;
  }

  std::expected<Json, JsonFault> finish() && {
    if (syntax_)
      return std::unexpected(JsonFault{JsonFault::Kind::Syntax, "invalid JSON", cause_, {}});
    if (fault_) {
      fault_->outline = std::move(root_);
      return std::unexpected(std::move(*fault_));
    }
    return std::move(root_);
  }

 private:
  void note(JsonFault::Kind kind, std::string text) {
    if (!fault_) fault_ = JsonFault{kind, std::move(text), {}, {}};
  }

  // Puts a value where the parser stands: the root, the pending key of an object, or the
  // end of an array. Returns where it went.
  Json* put(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& container = *stack_.back();
    if (container.is_array()) {
      auto& items = container.get_ref<Json::array_t&>();
      items.push_back(std::move(value));
      return &items.back();
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bool place(Json&& value) {
    if (skipped_ == 0) put(std::move(value));
    return true;
  }

  bool open(Json&& empty) {
    if (skipped_ > 0 || stack_.size() >= options_.depth_limit) {
      if (skipped_++ == 0)
        note(JsonFault::Kind::TooDeep,
             "nesting deeper than " + std::to_string(options_.depth_limit) + " levels");
      return true;
    }
    stack_.push_back(put(std::move(empty)));
    return true;
  }

  bool close() {
    if (skipped_ > 0) {
      --skipped_;
      return true;
    }
    stack_.pop_back();
    return true;
  }

  const StrictJsonOptions& options_;
  Json root_;
  // Pointers stay valid: a container's items may move when it grows, but only the
  // innermost container grows, and every pointer on the stack lies outside it.
  std::vector<Json*> stack_;
  Json* slot_ = nullptr;
  std::size_t skipped_ = 0;
  bool syntax_ = false;
  std::string cause_;
  std::optional<JsonFault> fault_;
};

}  // namespace

std::string describe(const JsonFault& fault) {
  return fault.cause.empty() ? fault.text : fault.text + ": " + fault.cause;
}

std::expected<Json, JsonFault> parse_strict_json(std::string_view text,
                                                 const StrictJsonOptions& options) {
  StrictBuilder builder(options);
  Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                  /*strict=*/true, /*ignore_comments=*/false);
  return std::move(builder).finish();
}

}  // namespace vesk
