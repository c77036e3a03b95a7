/*
 * Builds I/O errors from a system error number and gives the message text of an error, returned by
 * reference into the Error passed in.
 */
#include "base/error.h"

#include <cstring>

namespace vesk {

const std::string& err_to_string(const Error& error) {
  return error.message;
}

Error io_error(int errnum) {
  return Error{ErrorKind::Io,
               std::string(std::strerror(errnum)) + " (os error " + std::to_string(errnum) + ")"};
}

Error io_error(const std::string& context, int errnum) {
  Error e = io_error(errnum);
  // With an empty context the text gets no leading ": ".
  if (!context.empty()) e.message = context + ": " + e.message;
  return e;
}

}  // namespace vesk
