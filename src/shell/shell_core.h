#pragma once
// The desktop shell's rules, apart from any window system: which page may call, the token
// check and parsing of its calls, the shell's own commands (event listeners), where the
// window and its frames may go, which permissions the page gets, and what the custom
// scheme answers with which headers. A backend (shell_gtk.cpp) owns the window and turns
// its callbacks into these calls; the tests drive the core with a fake backend.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "shell/asset_table.h"
#include "shell/command_worker.h"
#include "shell/host_config.h"

namespace vesk {

// What the core asks of the window.
class ShellBackend {
 public:
  virtual ~ShellBackend() = default;
  // The address of the page in the window's top frame, or empty while there is none.
  virtual std::string page_uri() const = 0;
  // Runs a script in the top page.
  virtual void run_script(const std::string& script) = 0;
  // Answers the page call that `on_message` queued as `request`.
  virtual void reply(std::uint64_t request, const std::string& json) = 0;
};

// The core's verdict on one script message.
struct MessageAnswer {
  enum class Kind {
    Refuse,  // an error the page's promise sees as a failed message, not as a reply
    Reply,   // `text` is the {ok, value | error} reply, now
    Run,     // hand `cmd` and `args` to the command worker as `request`
  };
  Kind kind = Kind::Refuse;
  std::string text;
  std::uint64_t request = 0;
  std::string cmd;
  Json args;
};

enum class Permission { Media, Clipboard, Notification, Other };

struct SchemeAnswer {
  AssetResponse asset;
  std::vector<std::pair<std::string, std::string>> headers;
};

class ShellCore {
 public:
  // `extra_frame_origin`, when not empty, joins frame-src (the whole-app tests frame a page
  // of another origin); `dev_url` is the development page, or empty.
  ShellCore(const HostConfig& config, ShellBackend& backend, std::string token, std::string dev_url,
            std::string_view extra_frame_origin);

  const std::string& token() const { return token_; }
  const std::string& policy() const { return policy_; }
  // The address the window opens.
  std::string start_page() const;

  // A script message; `text` is null when the message is not a string.
  MessageAnswer on_message(const std::string* text);
  // A worker output, on the main loop: events to the page's listeners, replies by id.
  void deliver(const WorkerOutput& out);

  SchemeAnswer serve(std::string_view path) const;

  // A navigation of the window or of any frame.
  bool may_navigate(std::string_view uri) const;
  // Only pages of ours may be shown in the window itself.
  bool may_show_in_window(std::string_view uri) const;
  bool may_open_window() const { return false; }
  bool may_grant(Permission permission) const;
  // A file our own page hands over as a data: or blob: address (a screenshot's "save"): it is
  // saved as a download, where any other address that is not a page of ours is refused.
  bool may_download(std::string_view uri) const;
  bool page_is_ours() const;

 private:
  std::string shell_command(std::string_view group, std::string_view command,
                            const std::string& event, std::uint64_t id);
  bool may_frame(std::string_view uri) const;

  const HostConfig& config_;
  ShellBackend& backend_;
  std::string token_;
  std::string dev_url_;
  std::vector<PolicyDirective> directives_;
  std::string policy_;
  std::map<std::uint64_t, std::string> listeners_;  // listener id -> event
  std::uint64_t next_request_ = 1;
  std::uint64_t next_listener_ = 1;
};

}  // namespace vesk
