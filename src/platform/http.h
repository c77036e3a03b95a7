#pragma once
// A small blocking HTTP/1.1 client on libcurl: http and https only, TLS 1.2 or later with
// the system's certificate authorities, proxies from the environment (http_proxy,
// https_proxy, all_proxy, no_proxy), redirects followed within those two protocols.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vesk {

// What a held reply body may take when its caller names no smaller bound.
inline constexpr std::size_t kDefaultReplyLimit = std::size_t{64} << 20;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // A whole-request limit chosen by the caller. Unset, the request gets the client's
  // default: head_timeout until the reply begins and again body_timeout for the body.
  std::optional<std::chrono::milliseconds> timeout;
  std::chrono::milliseconds head_timeout{30000};
  std::chrono::milliseconds body_timeout{30000};
  // A body longer than this stops the transfer and fails the request, so a peer cannot fill
  // our memory. Streamed bodies are not held and not capped: their readers bound them.
  std::size_t max_body_bytes = kDefaultReplyLimit;
  // The size of the client's reads of the body (libcurl's default when unset).
  std::optional<long> read_buffer_bytes;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last reply, as sent
  // When the first status line arrived.
  std::optional<std::chrono::system_clock::time_point> began_at;
  // http_fetch only: the reply began but its body could not be read in full (a time-out, a
  // broken connection, a body past max_body_bytes); `body` holds what was read.
  std::optional<Error> body_error;
  bool body_too_large = false;
};

// ErrorKind::Http with the client's message on a transport failure or a time-out. Any
// status is a response, not an error.
Result<HttpResponse> http_request(const HttpRequest& request);

// As http_request, but a failure after the reply's status arrived is reported in the
// response (`body_error`) with that status, for callers that answer a status without
// needing its body.
Result<HttpResponse> http_fetch(const HttpRequest& request);

// Streams the body to on_body as it arrives; returning false stops the transfer, which
// still counts as success. Gives the reply's status.
Result<long> http_stream(const HttpRequest& request,
                         const std::function<bool(std::string_view chunk)>& on_body);

// The same, with the reply's status passed along each piece of its body, so that a caller
// can tell an answer from the body of an error.
Result<long> http_stream(const HttpRequest& request,
                         const std::function<bool(long status, std::string_view chunk)>& on_body);

// The first header of that name, compared without regard to case.
std::optional<std::string> header_value(const HttpResponse& response, std::string_view name);

}  // namespace vesk
