/*
 * Names a JSON value's kind for the decoder's error texts. Numbers also carry their value, so 1.5
 * gives "floating-point number 1.5" and -3 gives "integer -3".
 */
#include "lib/records.h"

namespace vesk {

std::string json_type_name(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "boolean";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "array";
    case Json::value_t::object:
      return "object";
    // The library stores signed and unsigned integers as separate kinds; both read alike here.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer " + j.dump();
    case Json::value_t::number_float:
      return "floating-point number " + j.dump();
    default:
      return "binary data";
  }
}

}  // namespace vesk
