/*
 * Checks how the embedded JSON sources become one host configuration, and that a broken source is
 * refused with an error that names it. Several tests take a Bundle, which reads the repository's
 * real config files, pass its view to build_host_config and compare the result field by field; the
 * failure test first spoils one member of a fresh Bundle. The policy builder, the relay address
 * conversion and the version parser are also called directly with small inputs. Because the real
 * files are used, a change to them can require a change here.
 */
#include "shell/host_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vesk {
namespace {

// A file that cannot be opened gives an empty string and no error, so a wrong path shows up only
// later, as JSON that does not parse.
std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(VESK_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Json source_json(const std::string& relative) {
  return Json::parse(source_file(relative));
}

// Four bytes for each of 32 x 32 pixels, 4096 in all. It outlives every Bundle, whose icon is only
// a span over it.
const std::vector<std::uint8_t> kIcon(32 * 32 * 4, 0);

// The repository's own sources, with `page` as the only embedded file.
struct Bundle {
  std::string host = source_file("config/host.json");
  std::string window = source_file("config/window.json");
  std::string policy = source_file("config/policy.json");
  std::string permissions = source_file("config/permissions.json");
  std::string origins = source_file("web/src/services/origins.json");
  // Members are initialised in the order they are declared, so the compressed page must stay above
  // the file list that uses it. The 19 in that list is the page's length before compression.
  std::string page_stream = brotli_compress("<title>VESK</title>");
  std::vector<EmbeddedFile> files{{"/index.html", page_stream, 19}};
  std::vector<std::string_view> hashes{"'sha256-AAA='", "'sha256-BBB='"};
  std::span<const std::uint8_t> icon = kIcon;

  // Reads the members at the time of the call, so a test must make its changes to the Bundle
  // before it asks for the view.
  EmbeddedBundle view() const {
    return {files, hashes, host, window, policy, permissions, origins, icon};
  }
};

TEST(HostConfigTest, BuildsFromTheRepositorySources) {
  Bundle b;
  auto config = build_host_config(b.view());
  ASSERT_TRUE(config) << config.error().message;
  EXPECT_EQ(config->product_name, "VESK");
  EXPECT_EQ(config->version, "0.1.0");
  EXPECT_EQ(config->semver.minor, 1u);
  EXPECT_EQ(config->description, "VESK desktop runtime");
  EXPECT_EQ(config->package_name, "vesk_desktop");
  EXPECT_EQ(config->dev_url, "http://127.0.0.1:5242/");
  EXPECT_EQ(config->bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                            "icons/128x128@2x.png",
                                                            "icons/icon.icns", "icons/icon.ico"}));
  const auto& w = config->window;
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.title, "VESK");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(std::tie(w.width, w.height, w.min_width, w.min_height),
            std::make_tuple(1180, 780, 840, 560));
  EXPECT_TRUE(w.center && w.resizable && w.decorations && w.visible && w.focus);
  EXPECT_FALSE(w.incognito || w.fullscreen || w.maximized || w.zoom_hotkeys_enabled);
  EXPECT_EQ(config->script_hashes.size(), 2u);
}

TEST(HostConfigTest, PolicyHasTheSevenDirectivesWithTheSharedOrigins) {
  Bundle b;
  auto config = build_host_config(b.view());
  ASSERT_TRUE(config) << config.error().message;
  std::vector<std::string> names;
  for (const auto& d : config->policy) names.push_back(d.name);
  // The order counts as well as the names: the checks below reach connect-src, img-src and
  // frame-src by their positions 1, 2 and 5.
  EXPECT_EQ(names, (std::vector<std::string>{"default-src", "connect-src", "img-src", "style-src",
                                             "script-src", "frame-src",
                                             "media-src"}));

  // The expected origins are read from the same table the build uses, so a new entry there is
  // checked without an edit here.
  auto origins = source_json("web/src/services/origins.json");
  std::string relay_http = to_http_base(origins["relayDefault"].get<std::string>());
  const auto& connect = config->policy[1].sources;
  auto has = [](const std::vector<std::string>& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
  };
  for (const char* s :
       {"'self'", "wss://*:*", "ws://*:*", "http://localhost:11434", "http://127.0.0.1:11434",
        "https://*:*", "http://127.0.0.1:*", "http://localhost:*"})
    EXPECT_TRUE(has(connect, s)) << s;
  EXPECT_TRUE(has(connect, relay_http));
  // Every HTTPS origin of the shared table, so the policy and the front end cannot drift.
  for (const auto& entry : origins["https"])
    EXPECT_TRUE(has(connect, entry["origin"].get<std::string>())) << entry.dump();
  // Site icons and the code-hosting avatars that the activity widget shows.
  EXPECT_EQ(config->policy[2].sources,
            (std::vector<std::string>{"'self'", "https://*.google.com",
                                      "https://avatars.githubusercontent.com", "data:"}));
  // The call lab frames the page of whichever relay the settings name.
  EXPECT_EQ(config->policy[5].sources,
            (std::vector<std::string>{"'self'", relay_http, "https://*:*", "http://127.0.0.1:*",
                                      "http://localhost:*"}));

  std::string header = policy_header(config->policy, config->script_hashes);
  // The hashes must come after the sources that script-src lists itself and before the next
  // directive begins, which is why the searched text runs on into frame-src.
  EXPECT_NE(header.find("; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'sha256-AAA=' "
                        "'sha256-BBB='; frame-src "),
            std::string::npos)
      << header;
  EXPECT_TRUE(header.starts_with("default-src 'self'; connect-src 'self' wss://*:* ws://*:* "));
  // The first and the last occurrence are at the same position, so the hash is in the header once;
  // the search above has already shown that it is there at all.
  EXPECT_EQ(header.find("sha256-AAA"), header.rfind("sha256-AAA"));  // script-src only
}

TEST(HostConfigTest, PolicyBuilderExpandsGroupsAndRefusesWhatWouldReshapeThePolicy) {
  Json origins = Json::parse(R"({"relayDefault": "wss://relay.example//", "llm": ["http://a:1"],
                                 "https": [{"name": "x", "origin": "https://x.example"}]})");
  // Takes the sources as raw JSON text rather than as a list, so that a case can also pass an
  // element of the wrong type, such as the number 5.
  auto directives = [](const std::string& sources) {
    return Json::parse(R"({"directives": [{"name": "connect-src", "sources": )" + sources + "}]}");
  };
  auto ok = build_policy(directives(R"(["'self'", "@llm", "@relayHttp", "@https"])"), origins);
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ(policy_header(*ok, {}),
            "connect-src 'self' http://a:1 https://relay.example https://x.example");

  // In a policy header a semicolon ends a directive and a blank separates sources. One source
  // holding either would turn into a second directive or a second source, so the builder refuses
  // the whole policy.
  struct Case {
    const char* name;
    Json source;
  } refused[] = {
      {"unknown group", directives(R"(["@nope"])")},
      {"semicolon in a source", directives(R"(["'self'; script-src *"])")},
      {"blank in a source", directives(R"(["https://a https://b"])")},
      {"empty source", directives(R"([""])")},
      {"non-string source", directives(R"([5])")},
      {"no directives", Json::parse(R"({"x": []})")},
      {"directive twice", Json::parse(R"({"directives": [{"name": "img-src", "sources": []},
                                      {"name": "img-src", "sources": []}]})")},
      {"directive name with blank",
       Json::parse(R"({"directives": [{"name": "img-src data:", "sources": []}]})")},
  };
  for (const auto& c : refused) EXPECT_FALSE(build_policy(c.source, origins)) << c.name;

  // Origins that come in through a group are held to the same rule as sources written out in a
  // directive.
  Json bad_origin =
      Json::parse(R"({"https": [{"name": "x", "origin": "https://a; frame-src *"}]})");
  EXPECT_FALSE(build_policy(directives(R"(["@https"])"), bad_origin));
}

TEST(HostConfigTest, RelayHttpBase) {
  // Only the scheme and the closing slashes change: a path such as /ws stays, and an address that
  // is already https keeps its scheme.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"wss://relay.vesk.app", "https://relay.vesk.app"},
      {"ws://127.0.0.1:8787/", "http://127.0.0.1:8787"},
      {"wss://relay.example///", "https://relay.example"},
      {"https://already.example/", "https://already.example"},
      {"wss://relay.example/ws", "https://relay.example/ws"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_http_base(c.in), c.out) << c.in;
}

TEST(HostConfigTest, VersionIsReadAsSemanticVersion) {
  for (const char* good : {"0.1.0", "1.22.333", "2.0.0-rc.1", "1.0.0+build.5"})
    EXPECT_TRUE(parse_semver(good)) << good;
  // Exactly three numbers are required, without leading zeros or a v, and a hyphen must be
  // followed by a pre-release part. The last entry has twenty nines, more than 64 bits can hold,
  // and must fail rather than wrap around.
  for (const char* bad : {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "v0.1.0", "0.1.0-", "-1.0.0",
                          "0..1", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_semver(bad)) << bad;
  auto v = parse_semver("2.0.0-rc.1");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->pre_release, "rc.1");
}

TEST(HostConfigTest, BrokenSourcesFailTheBuildWithTheirName) {
  struct Case {
    const char* name;
    // Edits one member in place. The edits that search for a text need it to be in the real file:
    // if find returned npos, replace would throw. The window case sets the width to 800, below the
    // minimum of 840.
    void (*spoil)(Bundle&);
    const char* names;
  } cases[] = {
      {"host not JSON", [](Bundle& b) { b.host = "{"; }, "host.json"},
      {"version", [](Bundle& b) { b.host.replace(b.host.find("0.1.0"), 5, "0.1"); }, "host.json"},
      {"window too small for its minimum",
       [](Bundle& b) { b.window.replace(b.window.find("1180"), 4, "800"); }, "window.json"},
      {"page not embedded", [](Bundle& b) { b.files.clear(); }, "window.json"},
      {"policy group missing",
       [](Bundle& b) { b.origins = R"({"relayDefault": "wss://r", "llm": []})"; }, "origins.json"},
      {"grants not an object",
       [](Bundle& b) { b.permissions = R"({"windows": ["main"], "grants": []})"; },
       "permissions.json"},
      {"icon size", [](Bundle& b) { b.icon = b.icon.first(100); }, "32x32"},
  };
  for (const auto& c : cases) {
    Bundle b;
    c.spoil(b);
    auto config = build_host_config(b.view());
    // Must stop the test here, because error() may be read only when there is no value.
    ASSERT_FALSE(config) << c.name;
    EXPECT_NE(config.error().message.find(c.names), std::string::npos)
        << c.name << ": " << config.error().message;
  }
}

TEST(HostConfigTest, PermissionsAreGrantedToTheMainWindowOnly) {
  Bundle b;
  auto config = build_host_config(b.view());
  ASSERT_TRUE(config);
  // Window, group and command must all match, and letter case counts: LISTEN is not listen. A
  // group with some grants gives nothing for its other commands, as title and set_title show.
  struct Case {
    const char* window;
    const char* group;
    const char* command;
    bool granted;
  } cases[] = {
      {"main", "event", "listen", true},
      {"main", "event", "unlisten", true},
      {"main", "notification", "show", true},
      {"main", "fs", "scope-app-recursive", true},
      {"main", "window", "title", true},
      {"main", "window", "set_title", false},  // queries only, no setters
      {"main", "shell", "execute", false},
      {"main", "event", "LISTEN", false},
      {"other", "event", "listen", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(permits(*config, c.window, c.group, c.command), c.granted)
        << c.window << " " << c.group << "." << c.command;
  // An exact count, so adding or removing a notification grant in permissions.json needs the same
  // change here.
  EXPECT_EQ(config->grants.at("notification").size(), 16u);
}

}  // namespace
}  // namespace vesk
