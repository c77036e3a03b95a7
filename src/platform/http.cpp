/*
 * Runs one blocking HTTP request per call on the calling thread. The public functions fill a
 * Transfer with the place the body should go, and perform creates a libcurl handle that
 * perform_easy sets up and drives. While libcurl runs, on_header and on_write record headers,
 * arrival times and body pieces in that Transfer, and the loop reads it back to choose the
 * deadline. http_request and http_stream report a failed transfer as an error, while http_fetch
 * keeps a reply whose status had already arrived.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// These deleters let unique_ptr release libcurl's objects on every early return below.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct MultiDeleter {
  void operator()(CURLM* h) const { curl_multi_cleanup(h); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl's global set-up is not thread-safe; it must happen once before any handle.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The state one request shares with libcurl's callbacks. The caller sets one of `body`, `on_body`
// and `on_reply_body`, which decides where on_write sends the data. The pointers own nothing, so
// their targets must outlive perform.
struct Transfer {
  const std::function<bool(std::string_view)>* on_body = nullptr;
  const std::function<bool(long, std::string_view)>* on_reply_body = nullptr;
  CURL* easy = nullptr;
  std::string* body = nullptr;
  std::vector<std::pair<std::string, std::string>> headers;
  bool reply_begun = false;
  // Deadlines count from the steady clock, which a change of the system time cannot move; the wall
  // time is kept for the caller's `began_at`.
  Clock::time_point begun_at;
  std::chrono::system_clock::time_point begun_at_wall;
  bool stopped = false;
  std::size_t max_body = SIZE_MAX;
  bool too_large = false;
  long status = 0;  // as far as the reply got, also when the transfer failed
};

std::string trim(std::string_view s) {
  // Taken as unsigned char because std::isspace is undefined for negative values, which bytes
  // above 127 can be in a plain char.
  auto is_space = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line: the reply begins (or a redirect's next reply does), and only the
    // last reply's headers are kept.
    t->headers.clear();
    // Only the first status line sets the times, so later replies in a redirect chain do not
    // extend the body's time limit.
    if (!t->reply_begun) {
      t->reply_begun = true;
      t->begun_at = Clock::now();
      t->begun_at_wall = std::chrono::system_clock::now();
    }
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    // Splits at the first colon only, so "Host: a:80" gives "Host" and "a:80"; trim also takes off
    // the line's CRLF. The blank line that ends the headers has no colon and is skipped.
    t->headers.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  return size * count;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view chunk(data, size * count);
  if (t->body) {
    // Compared by subtraction so that the sum cannot overflow; the held body never exceeds
    // max_body, so the difference cannot wrap either. With a limit of 100 and 90 bytes held, a
    // chunk of 10 fits, while one of 11 ends the transfer with none of it appended.
    if (chunk.size() > t->max_body - t->body->size()) {
      t->too_large = true;
      return 0;
    }
    t->body->append(chunk);
  } else if (t->on_body && !(*t->on_body)(chunk)) {
    t->stopped = true;
    return 0;  // anything but the full size makes libcurl stop the transfer
  } else if (t->on_reply_body) {
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (!(*t->on_reply_body)(status, chunk)) {
      t->stopped = true;
      return 0;
    }
  }
  return size * count;
}

Error http_error(const std::string& url, const std::string& what) {
  return Error{ErrorKind::Http, "HTTP request to " + url + " failed: " + what};
}

Result<long> perform_easy(const HttpRequest& request, Transfer& transfer, CURL* h);

// Owns the easy handle while perform_easy does the work, so that the status can still be read from
// it after a failure. http_fetch needs that status to tell a broken body from a request that got
// no reply.
Result<long> perform(const HttpRequest& request, Transfer& transfer) {
  init_curl_once();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(http_error(request.url, "cannot create a client"));
  transfer.easy = easy.get();
  auto result = perform_easy(request, transfer, easy.get());
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &transfer.status);
  return result;
}

Result<long> perform_easy(const HttpRequest& request, Transfer& transfer, CURL* h) {
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) return std::unexpected(http_error(request.url, "cannot create a client"));

  // Starts empty because the first byte later tells whether libcurl wrote a detailed message.
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  // Keeps libcurl from using signals, which would act on the whole process when requests run on
  // several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, "VESK/0.1.0");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (request.read_buffer_bytes)
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, *request.read_buffer_bytes);

  if (request.method == "HEAD") {
    // Tells libcurl to expect no body; a HEAD reply may announce a length that never follows.
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (request.method == "GET" && request.body.empty()) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else {
    // The explicit size lets a body contain zero bytes. libcurl does not copy POSTFIELDS, so
    // request.body must stay unchanged until the transfer ends. A GET with a body also comes here,
    // and the custom method below keeps it from being sent as a POST.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    if (request.method != "POST")
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  std::unique_ptr<curl_slist, SlistDeleter> header_list;
  // No "Expect: 100-continue" round trip before larger bodies.
  std::vector<std::string> lines{"Expect:"};
  for (const auto& [name, value] : request.headers) lines.push_back(name + ": " + value);
  for (const auto& line : lines) {
    curl_slist* next = curl_slist_append(header_list.get(), line.c_str());
    if (!next) return std::unexpected(http_error(request.url, "out of memory"));
    // Appending to a non-empty list returns the same head, so ownership is released first; a plain
    // reset would free the list just extended. When the append fails, the old list is still owned
    // and gets freed.
    header_list.release();
    header_list.reset(next);
  }
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, header_list.get());

  if (curl_multi_add_handle(multi.get(), h) != CURLM_OK)
    return std::unexpected(http_error(request.url, "cannot start the transfer"));
  // Declared after `multi` and `header_list`, so it is destroyed first: the easy handle leaves the
  // multi handle before either is freed, on every return path.
  struct Detach {
    CURLM* m;
    CURL* e;
    ~Detach() { curl_multi_remove_handle(m, e); }
  } detach{multi.get(), h};

  // The time limits are kept here rather than by libcurl, which has no limit on the wait
  // for the reply's first byte.
  const auto started = Clock::now();
  // Evaluated anew each round because the limit moves once the reply begins. With both defaults of
  // 30 s and a status line after 12 s, the deadline moves from 30 s to 42 s after the start. A
  // whole-request timeout overrides both phases.
  auto deadline = [&] {
    if (request.timeout) return started + *request.timeout;
    if (!transfer.reply_begun) return started + request.head_timeout;
    return transfer.begun_at + request.body_timeout;
  };
  int running = 1;
  while (true) {
    // The callbacks run inside this call, so `reply_begun` is up to date when the deadline is
    // computed below.
    if (auto mc = curl_multi_perform(multi.get(), &running); mc != CURLM_OK)
      return std::unexpected(http_error(request.url, curl_multi_strerror(mc)));
    if (running == 0) break;
    auto now = Clock::now();
    auto limit = deadline();
    if (now >= limit) {
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - started).count();
      const char* phase = request.timeout        ? ""
                          : transfer.reply_begun ? " while reading the reply body"
                                                 : " waiting for the reply";
      return std::unexpected(http_error(
          request.url, "operation timed out after " + std::to_string(ms) + " ms" + phase));
    }
    // The cast rounds down, so 1 ms is added: with 0.4 ms left the poll waits 1 ms instead of
    // spinning at 0. The cap of 1000 ms keeps long limits within an int.
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(limit - now).count() + 1;
    curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(std::min<long long>(wait, 1000)),
                    nullptr);
  }

  CURLcode code = CURLE_OK;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi.get(), &left)) {
    if (msg->msg == CURLMSG_DONE) code = msg->data.result;
  }
  // Checked before `code`, because the refused chunk also surfaces as a write error, whose message
  // would not mention the limit.
  if (transfer.too_large)
    return std::unexpected(http_error(
        request.url,
        "the reply body is longer than " + std::to_string(transfer.max_body) + " bytes"));
  // A write error counts as success only when a callback asked to stop; any other failure is still
  // reported.
  if (code != CURLE_OK && !(transfer.stopped && code == CURLE_WRITE_ERROR)) {
    std::string what = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(code));
    return std::unexpected(http_error(request.url, what));
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

}  // namespace

Result<HttpResponse> http_fetch(const HttpRequest& request) {
  HttpResponse response;
  Transfer transfer;
  transfer.body = &response.body;
  transfer.max_body = request.max_body_bytes;
  auto status = perform(request, transfer);
  response.headers = std::move(transfer.headers);
  if (transfer.reply_begun) response.began_at = transfer.begun_at_wall;
  if (!status) {
    // Without a status there is nothing to answer with, as when the connection is refused. If a
    // 200 reply breaks off halfway, the caller gets status 200, the part of the body that was
    // read, and the error in `body_error`.
    if (!transfer.reply_begun || transfer.status == 0) return std::unexpected(status.error());
    response.status = transfer.status;
    response.body_error = status.error();
    response.body_too_large = transfer.too_large;
    return response;
  }
  response.status = *status;
  return response;
}

Result<HttpResponse> http_request(const HttpRequest& request) {
  auto response = TRY(http_fetch(request));
  if (response.body_error) return std::unexpected(*response.body_error);
  return response;
}

Result<long> http_stream(const HttpRequest& request,
                         const std::function<bool(std::string_view chunk)>& on_body) {
  Transfer transfer;
  // `body` stays null, so on_write passes each chunk to the callback and applies no size limit.
  // Keeping a pointer to on_body is enough because perform returns only when the transfer is over.
  transfer.on_body = &on_body;
  return perform(request, transfer);
}

Result<long> http_stream(const HttpRequest& request,
                         const std::function<bool(long status, std::string_view chunk)>& on_body) {
  Transfer transfer;
  transfer.on_reply_body = &on_body;
  return perform(request, transfer);
}

std::optional<std::string> header_value(const HttpResponse& response, std::string_view name) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
  };
  auto wanted = lower(name);
  // Both names are lowered for the comparison only; the stored header keeps its spelling, and the
  // first match wins.
  for (const auto& [key, value] : response.headers)
    if (lower(key) == wanted) return value;
  return std::nullopt;
}

}  // namespace vesk
