#include "shell/shell_core.h"

#include <optional>

#include "shell/page_api.h"

namespace vesk {

namespace {

std::vector<PolicyDirective> with_frame_origin(std::vector<PolicyDirective> policy,
                                               std::string_view origin) {
  if (!origin.empty())
    for (auto& d : policy)
      if (d.name == "frame-src") d.sources.emplace_back(origin);
  return policy;
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;  // "*" in a source for any port; the scheme's default when not written
};

std::string default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  return "";
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The scheme, host and port of an address or of a policy source such as "https://*:*";
// nullopt for anything without "://" ('self', data:).
std::optional<Origin> origin_of(std::string_view text) {
  auto sep = text.find("://");
  if (sep == std::string_view::npos || sep == 0) return std::nullopt;
  Origin o{lower(text.substr(0, sep)), "", ""};
  std::string_view rest = text.substr(sep + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.find('@') != std::string_view::npos) return std::nullopt;
  std::size_t host_end = rest.starts_with("[") ? rest.find(']') : rest.find(':');
  if (rest.starts_with("[")) {
    if (host_end == std::string_view::npos) return std::nullopt;
    ++host_end;
  }
  o.host = lower(rest.substr(0, host_end));
  if (host_end < rest.size()) {
    if (rest[host_end] != ':') return std::nullopt;
    o.port = std::string(rest.substr(host_end + 1));
  }
  if (o.port.empty()) o.port = default_port(o.scheme);
  if (o.host.empty()) return std::nullopt;
  return o;
}

// How the page's policy matches a host source: "*" any host, "*.example" its subdomains,
// else the same host; "*" any port, else the same port (the default one when not written).
bool source_admits(const Origin& source, const Origin& target) {
  if (source.scheme != target.scheme) return false;
  if (source.port != "*" && source.port != target.port) return false;
  if (source.host == "*") return true;
  if (source.host.starts_with("*.")) {
    std::string_view suffix = std::string_view(source.host).substr(1);
    return target.host.size() > suffix.size() && target.host.ends_with(suffix);
  }
  return source.host == target.host;
}

MessageAnswer answer(MessageAnswer::Kind kind, std::string text) {
  MessageAnswer a;
  a.kind = kind;
  a.text = std::move(text);
  return a;
}

}  // namespace

ShellCore::ShellCore(const HostConfig& config, ShellBackend& backend, std::string token,
                     std::string dev_url, std::string_view extra_frame_origin)
    : config_(config),
      backend_(backend),
      token_(std::move(token)),
      dev_url_(std::move(dev_url)),
      directives_(with_frame_origin(config.policy, extra_frame_origin)),
      policy_(policy_header(directives_, config.script_hashes)) {}

std::string ShellCore::start_page() const {
  return dev_url_.empty() ? std::string(kPageOrigin) + "/" + config_.window.url : dev_url_;
}

bool ShellCore::page_is_ours() const {
  auto uri = backend_.page_uri();
  return !uri.empty() && is_own_page(uri, dev_url_);
}

// The shell's own commands: of these only the event subscription is built; the rest of
// what the configuration grants is refused here rather than pretended.
std::string ShellCore::shell_command(std::string_view group, std::string_view command,
                                     const std::string& event, std::uint64_t id) {
  const std::string& label = config_.window.label;
  std::string name = std::string(group) + "." + std::string(command);
  if (!permits(config_, label, group, command))
    return page_error(name + " not allowed on window " + label);
  if (group == "event" && command == "listen") {
    std::uint64_t listener = next_listener_++;
    listeners_[listener] = event;
    return page_value(std::to_string(listener));
  }
  if (group == "event" && command == "unlisten") {
    auto it = listeners_.find(id);
    if (it != listeners_.end() && it->second == event) listeners_.erase(it);
    return page_value("null");
  }
  return page_error(name + " is not available in this shell");
}

MessageAnswer ShellCore::on_message(const std::string* text) {
  using Kind = MessageAnswer::Kind;
  if (!text || !page_is_ours())
    return answer(Kind::Refuse, "Calls are accepted only from the app's own page");
  auto call = parse_page_call(*text, token_);
  if (!call) {
    if (call.error().foreign) return answer(Kind::Refuse, call.error().text);
    return answer(Kind::Reply, page_error(call.error().text));
  }
  switch (call->kind) {
    case PageCall::Kind::Listen:
      return answer(Kind::Reply, shell_command("event", "listen", call->event, call->id));
    case PageCall::Kind::Unlisten:
      return answer(Kind::Reply, shell_command("event", "unlisten", call->event, call->id));
    case PageCall::Kind::Invoke:
      break;
  }
  std::string_view cmd = call->cmd;
  if (cmd.starts_with("plugin:")) {
    auto bar = cmd.find('|');
    if (bar == std::string_view::npos) return answer(Kind::Reply, page_reply(cmd, std::nullopt));
    return answer(Kind::Reply, shell_command(cmd.substr(7, bar - 7), cmd.substr(bar + 1),
                                             call->event, call->id));
  }
  MessageAnswer run = answer(Kind::Run, "");
  run.request = next_request_++;
  run.cmd = std::move(call->cmd);
  run.args = std::move(call->args);
  return run;
}

void ShellCore::deliver(const WorkerOutput& out) {
  if (out.kind == WorkerOutput::Kind::Event) {
    bool wanted = false;
    for (const auto& [id, event] : listeners_) wanted = wanted || event == out.event;
    if (wanted) backend_.run_script(event_script(token_, out.event, out.json));
    return;
  }
  backend_.reply(out.request_id, out.json);
}

SchemeAnswer ShellCore::serve(std::string_view path) const {
  SchemeAnswer answer{config_.assets.serve(path), {}};
  answer.headers.emplace_back("Content-Type", std::string(answer.asset.mime_type));
  answer.headers.emplace_back("Content-Security-Policy", policy_);
  return answer;
}

bool ShellCore::may_show_in_window(std::string_view uri) const {
  return is_own_page(uri, dev_url_) || uri == "about:blank" || uri == "about:srcdoc";
}

// An origin that frame-src admits (the relay's call lab): a frame may load it, the window
// may not. Navigation actions do not tell frames from the window, so the window's case is
// refused when its response arrives (may_show_in_window).
bool ShellCore::may_frame(std::string_view uri) const {
  auto target = origin_of(uri);
  if (!target) return false;
  for (const auto& d : directives_) {
    if (d.name != "frame-src") continue;
    for (const auto& source : d.sources) {
      auto admitted = origin_of(source);
      if (admitted && source_admits(*admitted, *target)) return true;
    }
  }
  return false;
}

// The page never leaves our scheme; outside links go through open_external_url.
bool ShellCore::may_navigate(std::string_view uri) const {
  return may_show_in_window(uri) || may_frame(uri);
}

// Media capture, the clipboard and notifications for our own page only; anything else is
// declined.
bool ShellCore::may_grant(Permission permission) const {
  return permission != Permission::Other && page_is_ours();
}

bool ShellCore::may_download(std::string_view uri) const {
  return page_is_ours() && (uri.starts_with("data:") || uri.starts_with("blob:"));
}

}  // namespace vesk
