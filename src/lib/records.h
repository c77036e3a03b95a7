/*
 * Converts between C++ values and JSON by choosing a branch from the type at compile time. encode
 * and decode_into call themselves for optionals, elements and record members, so a nested record
 * needs only its own fields_of, and a type without a branch stops compilation. Decoding returns
 * the first failure, with records and vectors putting the field name or item index before the
 * inner reason, for example "field `tags`: item 2: expected a string, found null". A failed
 * decode_into may leave its target partly filled; decode works on a fresh value and drops it.
 */
#pragma once
// Records are plain structs. Each one lists its JSON keys and members once, in wire order,
// next to its definition:
//
//   struct ChatSummary { std::string id; bool pinned = false; };
//   inline constexpr auto fields_of(const ChatSummary*) {
//     return std::tuple{field("id", &ChatSummary::id), field("pinned", &ChatSummary::pinned)};
//   }
//
// encode() writes any such record (and the values inside it) as JSON with keys in that
// order; decode<T>() reads one strictly: every field that is not std::optional must be
// present and of the right type, optional fields may be missing or null, unknown keys are
// ignored, and a record may also arrive as an array of exactly its field values in order.

#include <array>
#include <charconv>
#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/path_text.h"

namespace vesk {

// Pairs a JSON key with a pointer to member, so the same entry serves encode for reading and
// decode_into for writing.
template <class C, class M>
struct Field {
  // A view, not a copy: the text must outlive the Field, as a string literal does.
  std::string_view key;
  M C::*member;
};

template <class C, class M>
constexpr Field<C, M> field(std::string_view key, M C::*member) {
  return {key, member};
}

// Only the pointer's type matters: it selects the fields_of overload, and the null is not to be
// dereferenced. Argument-dependent lookup finds the overload, so it belongs in the record's own
// namespace.
template <class T>
concept Record = requires {
  fields_of(static_cast<const T*>(nullptr));
};

// The JSON null of a command that gives nothing.
struct Null {};

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};

template <class T>
struct is_std_array : std::false_type {};
template <class T, std::size_t N>
struct is_std_array<std::array<T, N>> : std::true_type {};

// ---- encoding ----

inline Json encode_float(float v) {
  // Written with the shortest digits that read back as the same f32, so 0.1f goes out as
  // 0.1 and not as the double 0.10000000149011612.
  char buf[32];
  // The shortest form of a float fits easily in 32 characters, so the error code in res is not
  // consulted.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  // Parsed back as a double because Json holds floating-point numbers as double; the nearest
  // double to the text "0.1" prints as 0.1 again.
  return Json(std::stod(std::string(buf, res.ptr)));
}

// The order of the branches matters: float must come before the general arithmetic case, or it
// would be widened directly and lose its short form.
template <class T>
Json encode(const T& value) {
  if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, Null>) {
    return Json(nullptr);
  } else if constexpr (std::is_same_v<T, bool>) {
    return Json(value);
  } else if constexpr (std::is_same_v<T, float>) {
    return encode_float(value);
  } else if constexpr (std::is_arithmetic_v<T>) {
    return Json(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return Json(std::string(std::string_view(value)));
  } else if constexpr (is_optional<T>::value) {
    // An empty optional in a record is written as a null under its key; the key is not left out.
    return value ? encode(*value) : Json(nullptr);
  } else if constexpr (is_vector<T>::value || is_std_array<T>::value) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(encode(item));
    return out;
  } else if constexpr (Record<T>) {
    Json out = Json::object();
    // The comma fold runs left to right, so keys are inserted in the order fields_of lists them.
    std::apply(
        [&](const auto&... f) { ((out[std::string(f.key)] = encode(value.*(f.member))), ...); },
        fields_of(static_cast<const T*>(nullptr)));
    return out;
  } else {
    static_assert(sizeof(T) == 0, "no JSON form for this type");
  }
}

// ---- decoding ----

// The decoder's reason for refusing a value, e.g. "expected a string, found number".
using Decoded = Result<void>;

std::string json_type_name(const Json& j);

template <class T>
std::string_view expected_name() {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, PathText>)
    return "a string";
  else if constexpr (std::is_same_v<T, bool>)
    return "true or false";
  else if constexpr (std::is_same_v<T, std::uint8_t>)
    return "an integer from 0 to 255";
  else if constexpr (std::is_same_v<T, std::uint16_t>)
    return "an integer from 0 to 65535";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "an integer from 0 to 4294967295";
  else if constexpr (std::is_same_v<T, std::uint64_t>)
    return "an integer from 0 to 18446744073709551615";
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return "a signed 64-bit integer";
  else if constexpr (std::is_floating_point_v<T>)
    return "a number";
  else if constexpr (is_vector<T>::value)
    return "an array";
  else
    return "an object or an array of its fields";
}

// Declared ahead because decode calls it before its definition, and for types such as std::string
// argument-dependent lookup would not find it in this namespace.
template <class T>
Decoded decode_into(const Json& j, T& out);

// T must be default-constructible, since decoding fills an existing value.
template <class T>
Result<T> decode(const Json& j) {
  T out{};
  auto r = decode_into(j, out);
  if (!r) return std::unexpected(std::move(r).error());
  return out;
}

// For "a string" and the JSON value 5 this gives "expected a string, found integer 5".
inline std::string found_reason(std::string_view expected, const Json& j) {
  return "expected " + std::string(expected) + ", found " + json_type_name(j);
}

// Takes the value out in the width the library stored it in and compares it with T's limits before
// narrowing, so an accepted number is not wrapped.
template <class T>
Decoded decode_integer(const Json& j, T& out) {
  // Integers only: 1.5, 1e3 and anything the parser read as floating point are refused.
  if (!j.is_number_integer()) return fail(found_reason(expected_name<T>(), j));
  if (j.is_number_unsigned()) {
    auto v = j.get<std::uint64_t>();
    // For a std::uint8_t, 255 passes and 300 gives "expected an integer from 0 to 255, found 300".
    // For a std::int64_t, 9223372036854775808 is refused, being one above the maximum.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return fail("expected " + std::string(expected_name<T>()) + ", found " + std::to_string(v));
    out = static_cast<T>(v);
    return {};
  }
  // The parser stores negative integers as signed, but a Json built in code from a signed C++
  // integer may hold a non-negative value here too, so unsigned targets need both bounds checked.
  auto v = j.get<std::int64_t>();
  if constexpr (std::is_unsigned_v<T>) {
    if (v < 0)
      return fail("expected " + std::string(expected_name<T>()) + ", found " + std::to_string(v));
    if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return fail("expected " + std::string(expected_name<T>()) + ", found " + std::to_string(v));
  }
  out = static_cast<T>(v);
  return {};
}

template <class T>
Decoded decode_into(const Json& j, T& out) {
  // Accepts any JSON value as it stands, null included.
  if constexpr (std::is_same_v<T, Json>) {
    out = j;
    return {};
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!j.is_string()) return fail(found_reason("a string", j));
    out = j.get<std::string>();
    return {};
  } else if constexpr (std::is_same_v<T, PathText>) {
    if (!j.is_string()) return fail(found_reason("a string", j));
    const auto& text = j.get_ref<const std::string&>();
    // The fault text goes out as the whole reason; a path that is refused leaves the target
    // unchanged.
    if (auto fault = path_text_fault(text)) return fail(*fault);
    out.value = text;
    return {};
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!j.is_boolean()) return fail(found_reason("true or false", j));
    out = j.get<bool>();
    return {};
  } else if constexpr (std::is_integral_v<T>) {
    return decode_integer(j, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    // Integers are welcome too: the JSON value 3 decodes to 3.0.
    if (!j.is_number()) return fail(found_reason("a number", j));
    out = j.get<T>();
    return {};
  } else if constexpr (is_optional<T>::value) {
    if (j.is_null()) {
      out.reset();
      return {};
    }
    // Decoded into a separate value, so a failure leaves the optional as it was.
    typename T::value_type inner{};
    auto r = decode_into(j, inner);
    if (!r) return r;
    out = std::move(inner);
    return {};
  } else if constexpr (is_vector<T>::value) {
    if (!j.is_array()) return fail(found_reason("an array", j));
    out.clear();
    for (std::size_t i = 0; i < j.size(); ++i) {
      typename T::value_type item{};
      auto r = decode_into(j[i], item);
      // Counts from zero: a bad second element is reported as "item 1". Elements before it stay in
      // the target.
      if (!r) return fail("item " + std::to_string(i) + ": " + r.error().message);
      out.push_back(std::move(item));
    }
    return {};
  } else if constexpr (Record<T>) {
    constexpr auto fields = fields_of(static_cast<const T*>(nullptr));
    constexpr std::size_t n = std::tuple_size_v<decltype(fields)>;
    // Starts as success and keeps the first failure.
    Decoded result;
    if (j.is_object()) {
      std::apply(
          [&](const auto&... f) {
            auto one = [&](const auto& fd) {
              // A fold cannot be left early, so after a failure the remaining fields are passed
              // over here.
              if (!result) return;
              auto& member = out.*(fd.member);
              using M = std::remove_reference_t<decltype(member)>;
              auto it = j.find(std::string(fd.key));
              // Missing and null are handled together only for optional members. For other members
              // a missing key is an error of its own, while a null goes on to decode_into, which
              // refuses it for a string ("found null") but accepts it for a Json member.
              if (it == j.end() || it->is_null()) {
                if constexpr (is_optional<M>::value) {
                  member.reset();
                  return;
                }
                if (it == j.end()) {
                  result = fail("missing field `" + std::string(fd.key) + "`");
                  return;
                }
              }
              auto r = decode_into(*it, member);
              if (!r) result = fail("field `" + std::string(fd.key) + "`: " + r.error().message);
            };
            (one(f), ...);
          },
          fields);
      return result;
    }
    if (j.is_array()) {
      // The count is exact, so in this form an optional field may be null but cannot be left out,
      // not even at the end.
      if (j.size() != n)
        return fail("expected an array of " + std::to_string(n) + " fields, found " +
                    std::to_string(j.size()));
      std::size_t index = 0;
      std::apply(
          [&](const auto&... f) {
            auto one = [&](const auto& fd) {
              // Fields are visited in order, so item k goes to field k: for a record of id and
              // pinned, ["a", true] sets id to "a" and pinned to true.
              const Json& item = j[index++];
              if (!result) return;
              auto r = decode_into(item, out.*(fd.member));
              if (!r) result = fail("field `" + std::string(fd.key) + "`: " + r.error().message);
            };
            (one(f), ...);
          },
          fields);
      return result;
    }
    return fail(found_reason("an object or an array of its fields", j));
  } else {
    static_assert(sizeof(T) == 0, "no decoder for this type");
  }
}

}  // namespace vesk
