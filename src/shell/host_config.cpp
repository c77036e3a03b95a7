/*
 * Turns the five JSON sources of an embedded bundle into one checked HostConfig, and derives the
 * policy header and permission answers from it. build_host_config parses each source to an object,
 * reads the identity fields, passes the window and the policy to their own parsers, and last
 * checks the start page against the embedded files. The first fault ends the build with an error
 * that starts with the source's name. The asset table and the icon still refer to the bundle's
 * memory, so the bundle must outlive the config.
 */
#include "shell/host_config.h"

#include <charconv>

namespace vesk {

namespace {

Error config_error(std::string_view source, const std::string& what) {
  return Error{ErrorKind::General, std::string(source) + ": " + what};
}

Result<Json> parse_source(std::string_view name, std::string_view text) {
  // The last argument turns exceptions off: a syntax error gives a discarded value, which the next
  // test turns into an error.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object())
    return std::unexpected(config_error(name, "not a JSON object"));
  return j;
}

// A missing key and a value of another type give the same error; an empty string is accepted, so
// callers that need text must check for it.
Result<std::string> text_of(std::string_view source, const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string())
    return std::unexpected(config_error(source, std::string("`") + key + "` must be a string"));
  return it->get<std::string>();
}

Result<std::vector<std::string>> texts_of(std::string_view source, const Json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array())
    return std::unexpected(config_error(source, std::string("`") + key + "` must be a list"));
  std::vector<std::string> out;
  for (const auto& v : *it) {
    if (!v.is_string())
      return std::unexpected(
          config_error(source, std::string("`") + key + "` must hold only strings"));
    out.push_back(v.get<std::string>());
  }
  return out;
}

// A source with a blank, a comma or a semicolon would change the policy's shape.
bool is_plain_source(std::string_view s) {
  // An empty entry would leave only a stray blank in the header, so it counts as bad too.
  if (s.empty()) return false;
  for (char c : s)
    if (c == ' ' || c == ';' || c == ',' || c == '\t' || c == '\n' || c == '\r') return false;
  return true;
}

// Appends the origins of one group to `out`, keeping what is there, so a directive can mix literal
// sources and several groups. The entries are not checked for form here; build_policy does that
// once the directive is complete.
Result<void> add_origins(std::vector<std::string>& out, const Json& origins,
                         std::string_view group) {
  auto bad = [&](const std::string& what) {
    return std::unexpected(config_error("origins.json", what));
  };
  // This group is not a list in the origins table but is derived from the relay's WebSocket URL,
  // so that the two cannot drift apart.
  if (group == "relayHttp") {
    auto it = origins.find("relayDefault");
    if (it == origins.end() || !it->is_string()) return bad("`relayDefault` must be a string");
    out.push_back(to_http_base(it->get<std::string>()));
    return {};
  }
  auto it = origins.find(std::string(group));
  if (it == origins.end() || !it->is_array())
    return bad("no list of origins named `" + std::string(group) + "`");
  for (const auto& entry : *it) {
    if (entry.is_string()) {
      // An entry may be a bare string or an object with an `origin` string; other keys of the
      // object are ignored.
      out.push_back(entry.get<std::string>());
    } else if (entry.is_object() && entry.contains("origin") && entry["origin"].is_string()) {
      out.push_back(entry["origin"].get<std::string>());
    } else {
      return bad("`" + std::string(group) + "` holds an entry without an origin");
    }
  }
  return {};
}

}  // namespace

std::string to_http_base(std::string_view ws_url) {
  std::string out(ws_url);
  // Replacing just the first two letters covers both schemes: "ws" becomes "http" and "wss"
  // becomes "https". A text that starts otherwise keeps its scheme.
  if (out.starts_with("ws")) out.replace(0, 2, "http");
  while (!out.empty() && out.back() == '/') out.pop_back();
  return out;
}

// Splits off what follows the first '-' or '+', then reads three numbers from the rest. Build
// metadata after '+' is accepted but not stored, and the text of the pre-release is only checked
// for being non-empty.
Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  auto bad = [&] {
    return std::unexpected(
        config_error("host.json", "`version` is not a semantic version: " + std::string(text)));
  };
  std::string_view core = text;
  auto dash = text.find_first_of("-+");
  if (dash != std::string_view::npos) {
    core = text.substr(0, dash);
    if (text[dash] == '-') {
      auto plus = text.find('+', dash);
      // For "1.2.3-rc.1+5" the dash is at 5 and the plus at 10, so 4 characters, "rc.1", are
      // taken. Without a plus the count is huge and substr stops at the end of the text.
      v.pre_release = std::string(text.substr(dash + 1, plus - dash - 1));
      if (v.pre_release.empty()) return bad();
    }
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    auto end = i < 2 ? core.find('.', pos) : core.size();
    if (end == std::string_view::npos) return bad();
    auto digits = core.substr(pos, end - pos);
    // No leading zeros and nothing but digits, as semantic versions require.
    if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return bad();
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), *parts[i]);
    // A number too large for 64 bits sets ec; a sign or letter leaves p short of the end.
    if (ec != std::errc() || p != digits.data() + digits.size()) return bad();
    pos = end + 1;
  }
  return v;
}

// Texts and sizes are required, while a flag that is absent keeps the default from WindowConfig.
// Unknown keys are ignored.
Result<WindowConfig> parse_window_config(const Json& j) {
  WindowConfig w;
  auto text = [&](const char* key, std::string& out) -> Result<void> {
    out = TRY(text_of("window.json", j, key));
    return {};
  };
  auto size = [&](const char* key, int& out) -> Result<void> {
    auto it = j.find(key);
    // Negative numbers and fractions are not unsigned in the parsed JSON, so they fail here, and
    // the upper limit keeps the conversion to int within range.
    if (it == j.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() == 0 ||
        it->get<std::uint64_t>() > 100000)
      return std::unexpected(
          config_error("window.json", std::string("`") + key + "` must be a positive integer"));
    out = it->get<int>();
    return {};
  };
  auto flag = [&](const char* key, bool& out) -> Result<void> {
    auto it = j.find(key);
    if (it == j.end()) return {};
    if (!it->is_boolean())
      return std::unexpected(
          config_error("window.json", std::string("`") + key + "` must be true or false"));
    out = it->get<bool>();
    return {};
  };
  TRY(text("label", w.label));
  TRY(text("url", w.url));
  TRY(text("title", w.title));
  TRY(size("width", w.width));
  TRY(size("height", w.height));
  TRY(size("minWidth", w.min_width));
  TRY(size("minHeight", w.min_height));
  TRY(flag("center", w.center));
  TRY(flag("resizable", w.resizable));
  TRY(flag("decorations", w.decorations));
  TRY(flag("visible", w.visible));
  TRY(flag("focus", w.focus));
  TRY(flag("fullscreen", w.fullscreen));
  TRY(flag("maximized", w.maximized));
  TRY(flag("alwaysOnTop", w.always_on_top));
  TRY(flag("skipTaskbar", w.skip_taskbar));
  TRY(flag("dragDropEnabled", w.drag_drop_enabled));
  TRY(flag("zoomHotkeysEnabled", w.zoom_hotkeys_enabled));
  TRY(flag("incognito", w.incognito));
  TRY(flag("javascriptEnabled", w.javascript_enabled));
  if (w.min_width > w.width || w.min_height > w.height)
    return std::unexpected(config_error("window.json", "the minimum size exceeds the size"));
  // build_host_config puts a "/" before this value to look up the page, so it must be relative to
  // the site root, as "index.html" is.
  if (w.url.empty() || w.url.find("..") != std::string::npos || w.url.front() == '/')
    return std::unexpected(config_error("window.json", "`url` must name an embedded page"));
  return w;
}

Result<std::vector<PolicyDirective>> build_policy(const Json& source, const Json& origins) {
  auto it = source.find("directives");
  if (it == source.end() || !it->is_array())
    return std::unexpected(config_error("policy.json", "`directives` must be a list"));
  std::vector<PolicyDirective> out;
  for (const auto& d : *it) {
    if (!d.is_object())
      return std::unexpected(config_error("policy.json", "a directive must be an object"));
    PolicyDirective directive;
    directive.name = TRY(text_of("policy.json", d, "name"));
    if (!is_plain_source(directive.name))
      return std::unexpected(
          config_error("policy.json", "bad directive name `" + directive.name + "`"));
    for (const auto& src : TRY(texts_of("policy.json", d, "sources"))) {
      // "@name" stands for a group in the origins table and is replaced in place, so the order of
      // the sources is kept.
      if (src.starts_with("@")) {
        TRY(add_origins(directive.sources, origins, std::string_view(src).substr(1)));
      } else {
        directive.sources.push_back(src);
      }
    }
    // Runs after the groups are expanded, so that origins from the other table pass the same test
    // as sources written in the policy itself.
    for (const auto& s : directive.sources)
      if (!is_plain_source(s))
        return std::unexpected(config_error(
            "policy.json", "source `" + s + "` of `" + directive.name + "` is not one word"));
    // Browsers heed only the first of two directives with the same name, so a second one would be
    // lost without notice.
    for (const auto& other : out)
      if (other.name == directive.name)
        return std::unexpected(config_error("policy.json", "`" + directive.name + "` twice"));
    out.push_back(std::move(directive));
  }
  return out;
}

std::string policy_header(const std::vector<PolicyDirective>& policy,
                          std::span<const std::string> script_hashes) {
  std::string out;
  for (const auto& d : policy) {
    // Directive names are never empty when they come from build_policy, so an empty `out` means
    // the first directive.
    if (!out.empty()) out += "; ";
    out += d.name;
    for (const auto& s : d.sources) out += " " + s;
    // The hashes go only to a directive with exactly this name; a policy without one gets no
    // hashes at all, not even in default-src.
    if (d.name == "script-src")
      for (const auto& h : script_hashes) out += " " + h;
  }
  return out;
}

// Both conditions must hold: the window is on the list, and the group's grants name the command.
// Names are compared whole, with no wildcards, and an unknown window or group is denied.
bool permits(const HostConfig& config, std::string_view window, std::string_view group,
             std::string_view command) {
  bool window_granted = false;
  for (const auto& w : config.permission_windows) window_granted = window_granted || w == window;
  if (!window_granted) return false;
  auto it = config.grants.find(group);
  if (it == config.grants.end()) return false;
  for (const auto& c : it->second)
    if (c == command) return true;
  return false;
}

Result<HostConfig> build_host_config(const EmbeddedBundle& bundle) {
  HostConfig config;
  // All the sources are parsed before any field is read, so a malformed one is reported ahead of a
  // missing field in another.
  auto host = TRY(parse_source("host.json", bundle.host_json));
  auto window = TRY(parse_source("window.json", bundle.window_json));
  auto policy = TRY(parse_source("policy.json", bundle.policy_json));
  auto permissions = TRY(parse_source("permissions.json", bundle.permissions_json));
  auto origins = TRY(parse_source("origins.json", bundle.origins_json));

  config.product_name = TRY(text_of("host.json", host, "productName"));
  config.version = TRY(text_of("host.json", host, "version"));
  config.semver = TRY(parse_semver(config.version));
  config.identifier = TRY(text_of("host.json", host, "identifier"));
  config.description = TRY(text_of("host.json", host, "description"));
  config.package_name = TRY(text_of("host.json", host, "packageName"));
  config.dev_url = TRY(text_of("host.json", host, "devUrl"));
  config.bundle_icons = TRY(texts_of("host.json", host, "icons"));

  config.window = TRY(parse_window_config(window));
  config.policy = TRY(build_policy(policy, origins));

  config.permission_windows = TRY(texts_of("permissions.json", permissions, "windows"));
  auto grants = permissions.find("grants");
  if (grants == permissions.end() || !grants->is_object())
    return std::unexpected(config_error("permissions.json", "`grants` must be an object"));
  for (const auto& [group, list] : grants->items()) {
    // texts_of reads a list by its key within an object, so the group's list is wrapped in one to
    // reuse its checks.
    Json holder = {{"list", list}};
    config.grants[group] = TRY(texts_of("permissions.json", holder, "list"));
  }

  for (auto h : bundle.script_hashes) config.script_hashes.emplace_back(h);
  config.assets = AssetTable(bundle.files);
  // For the url "index.html" this looks up "/index.html". It has to follow both the window's
  // parsing and the table's construction.
  if (!config.assets.find("/" + config.window.url))
    return std::unexpected(
        config_error("window.json", "the page `" + config.window.url + "` is not embedded"));
  // 32 x 32 pixels of 4 bytes make 4096 bytes.
  if (bundle.window_icon_rgba.size() != 32 * 32 * 4)
    return std::unexpected(config_error("icons/32x32.png", "the window icon must be 32 x 32 RGBA"));
  config.window_icon_rgba = bundle.window_icon_rgba;
  return config;
}

}  // namespace vesk
