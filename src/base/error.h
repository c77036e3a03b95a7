#pragma once
// Internal errors as values. Helpers return Result<T>; the command boundary turns an
// Error into the text the page sees with err_to_string.

#include <expected>
#include <string>
#include <utility>

namespace vesk {

enum class ErrorKind { General, Database, Io, Json, Http, Credential, Base64 };

struct Error {
  ErrorKind kind = ErrorKind::General;
  std::string message;
};

// [[nodiscard]]: a dropped error fails the build (-Werror=unused-result) instead of passing unseen.
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
 public:
  using std::expected<T, Error>::expected;
  Result(const std::expected<T, Error>& other) : std::expected<T, Error>(other) {}
  Result(std::expected<T, Error>&& other) : std::expected<T, Error>(std::move(other)) {}
};

inline std::unexpected<Error> fail(ErrorKind kind, std::string message) {
  return std::unexpected(Error{kind, std::move(message)});
}
inline std::unexpected<Error> fail(std::string message) {
  return fail(ErrorKind::General, std::move(message));
}

// A general error that wraps another keeps the wrapped error's text unchanged, so
// wrapping is just passing the Error on.
const std::string& err_to_string(const Error& error);

// The I/O kind's text: the system's message followed by its error number.
Error io_error(int errnum);
Error io_error(const std::string& context, int errnum);

}  // namespace vesk

// Unwraps a Result or returns its error from the enclosing function; for a Result<void>
// it is a statement. A GNU statement expression, as g++ and clang both accept
// (`__extension__` keeps -Wpedantic quiet about it).
#define TRY(expr)                                                             \
  __extension__({                                                             \
    auto&& try_result_ = (expr);                                              \
    if (!try_result_) return std::unexpected(std::move(try_result_).error()); \
    std::move(try_result_).value();                                           \
  })
