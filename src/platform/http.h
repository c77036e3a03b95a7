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
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // of the last reply, as sent
};

// ErrorKind::Http with the client's message on a transport failure or a time-out. Any
// status is a response, not an error.
Result<HttpResponse> http_request(const HttpRequest& request);

// Streams the body to on_body as it arrives; returning false stops the transfer, which
// still counts as success. Gives the reply's status.
Result<long> http_stream(const HttpRequest& request,
                         const std::function<bool(std::string_view chunk)>& on_body);

// The first header of that name, compared without regard to case.
std::optional<std::string> header_value(const HttpResponse& response, std::string_view name);

}  // namespace vesk
