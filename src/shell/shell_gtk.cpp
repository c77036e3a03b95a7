// The desktop shell's GTK 3 and WebKitGTK backend: the window, the web view, our own
// scheme, the user script and the worker's channel to the main loop. What each callback
// decides comes from the platform-neutral core (shell_core.h).

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "commands/router.h"
#include "lib/startup.h"
#include "platform/private_files.h"
#include "shell/command_worker.h"
#include "shell/download_target.h"
#include "shell/page_api.h"
#include "shell/shell.h"
#include "shell/shell_core.h"

namespace vesk {

namespace {

// Owns one GObject reference.
template <class T>
class GRef {
 public:
  GRef() = default;
  // Takes over a reference the caller already holds and adds none, so a borrowed pointer must go
  // through g_object_ref first, as in reply_now.
  explicit GRef(T* p) : p_(p) {}
  ~GRef() { reset(); }
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  GRef(GRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  GRef& operator=(GRef&& o) noexcept {
    // Without this test a self-move would unref the object and then take back the null that
    // reset() had just stored.
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  void reset() {
    if (p_) g_object_unref(p_);
    p_ = nullptr;
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// A page call that waits for its reply from the worker.
struct PendingReply {
  // A counted reference of our own: send_reply gives it back, or run_shell's clean-up does for a
  // call that got no answer. Null once sent.
  WebKitScriptMessageReply* reply;
  // Kept so that the reply's JSCValue can still be made after the message callback has returned.
  GRef<JSCContext> context;
};

// Resolves the message with the reply text as a JavaScript string and gives up the reply's
// reference. It must run at most once for a PendingReply, as the reply is null afterwards.
void send_reply(PendingReply& pending, const std::string& text) {
  JSCValue* value = jsc_value_new_string(pending.context.get(), text.c_str());
  webkit_script_message_reply_return_value(pending.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(pending.reply);
  pending.reply = nullptr;
}

#ifdef VESK_DEV_SERVER
constexpr bool kDevServer = true;
#else
constexpr bool kDevServer = false;
#endif

// The state the callbacks share: they get a pointer to this object as their data, so it must stay
// at one address and outlive the window. The worker's post_output touches just the output queue,
// under its mutex; the replies, the view and the core's listeners belong to the main loop.
struct Shell final : ShellBackend {
  const HostConfig& config;
  AppState& state;
  const ShellProbe* probe;
  ShellCore core;

  GRef<WebKitWebsiteDataManager> data_manager;
  GRef<WebKitWebContext> context;
  GRef<WebKitUserContentManager> content;
  // GTK owns both widgets, the view through the window that contains it. The destroy handler sets
  // both pointers to null, which is what the null tests elsewhere look for.
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;

  // Filled on the worker thread, emptied on the main loop, in order.
  std::mutex outputs_mutex;
  std::deque<WorkerOutput> outputs;
  std::unique_ptr<CommandWorker> worker;

  // Calls handed to the worker and not yet answered, by the request number the core gave out. Used
  // on the main loop alone, so it needs no lock.
  std::map<std::uint64_t, PendingReply> replies;
  bool probed = false;

  // The core gets *this while the shell is still under construction; that works because
  // ShellCore's constructor stores the reference and calls nothing on it. Without VESK_DEV_SERVER
  // the configured dev_url is replaced by an empty string, so the core has no development page to
  // accept or open.
  Shell(const HostConfig& c, AppState& s, const ShellProbe* p)
      : config(c),
        state(s),
        probe(p),
        core(c, *this, new_page_token(), kDevServer ? c.dev_url : std::string(),
             p ? std::string_view(p->frame_origin) : std::string_view()) {}

  // Empty before the view is built and after the window is destroyed. page_is_ours then answers
  // false, so calls, permissions and downloads are refused.
  std::string page_uri() const override {
    const char* uri = view ? webkit_web_view_get_uri(view) : nullptr;
    return uri ? uri : "";
  }
  void run_script(const std::string& script) override {
    // A scheduled drain can still deliver an event between the window's destruction and the end of
    // the loop.
    if (!view) return;
    webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
  }
  void reply(std::uint64_t request, const std::string& json) override {
    auto it = replies.find(request);
    // An answer to an unknown request is dropped. As the entry is erased after sending, a second
    // answer to the same number also ends here instead of using a released reply.
    if (it == replies.end()) return;
    send_reply(it->second, json);
    replies.erase(it);
  }
};

// ---- worker outputs back on the main loop ----

gboolean drain_outputs(gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  std::deque<WorkerOutput> batch;
  {
    std::lock_guard lock(shell.outputs_mutex);
    // The swap empties the queue in one step, so the worker need not wait for the lock while
    // scripts and replies go out, and its next output finds an empty queue and schedules a new
    // drain.
    batch.swap(shell.outputs);
  }
  for (auto& out : batch) shell.core.deliver(out);
  return G_SOURCE_REMOVE;
}

// Queues an output and schedules a drain if the queue was empty. Of three outputs made before the
// loop gets to them, the first schedules the drain and the other two go out with it. g_idle_add
// may be called from another thread; the drain itself runs on the main loop.
void post_output(Shell& shell, WorkerOutput out) {
  bool schedule;
  {
    std::lock_guard lock(shell.outputs_mutex);
    schedule = shell.outputs.empty();
    shell.outputs.push_back(std::move(out));
  }
  // One drain per batch keeps events and replies in the order the worker made them.
  if (schedule) g_idle_add(drain_outputs, &shell);
}

// ---- the page's calls ----

void reply_now(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  // The callback's reply and context are borrowed, so a reference to each is taken here for
  // send_reply and GRef to give back.
  PendingReply pending{webkit_script_message_reply_ref(reply),
                       GRef<JSCContext>(JSC_CONTEXT(g_object_ref(context)))};
  send_reply(pending, text);
}

// Passes the message to the core and carries out its verdict: refuse, answer at once, or hand the
// command to the worker. The worker's answer comes back through post_output, drain_outputs,
// ShellCore::deliver and Shell::reply. TRUE tells WebKit that the message is handled, also when
// its reply comes later.
gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  JSCContext* context = jsc_value_get_context(message);
  std::string text;
  // jsc_value_to_string would turn an object or a number into text as well, so the type is tested
  // first; a message that is not a string reaches the core as null and is refused.
  if (jsc_value_is_string(message)) {
    char* chars = jsc_value_to_string(message);
    text = chars;
    g_free(chars);
  }
  auto answer = shell.core.on_message(jsc_value_is_string(message) ? &text : nullptr);
  switch (answer.kind) {
    case MessageAnswer::Kind::Refuse:
      webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
      return TRUE;
    case MessageAnswer::Kind::Reply:
      reply_now(reply, context, answer.text);
      return TRUE;
    case MessageAnswer::Kind::Run:
      break;
  }
  // The entry goes in before the worker gets the command, since Shell::reply drops an answer whose
  // request it cannot find.
  shell.replies.emplace(answer.request,
                        PendingReply{webkit_script_message_reply_ref(reply),
                                     GRef<JSCContext>(JSC_CONTEXT(g_object_ref(context)))});
  shell.worker->submit(answer.request, std::move(answer.cmd), std::move(answer.args));
  return TRUE;
}

// ---- the custom scheme ----

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  SchemeAnswer answer = shell.core.serve(webkit_uri_scheme_request_get_path(request));
  // WebKit reads the stream after this function has returned, so the body moves to the heap; the
  // GBytes deletes it through the given function when its last reference goes.
  auto* body = new std::string(std::move(answer.asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string reason(answer.asset.reason);
  webkit_uri_scheme_response_set_status(response, answer.asset.status, reason.c_str());
  std::string mime(answer.asset.mime_type);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  // This call takes over the headers, so they are not released below; the response, the stream and
  // the bytes are, because this function still holds a reference to each.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- navigation ----

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      // The order picks the outcome. A blob: address from our page fails may_navigate but passes
      // may_download, so it becomes a download; an outside link that frame-src does not admit
      // fails both and is ignored.
      if (uri && shell.core.may_navigate(uri)) {
        webkit_policy_decision_use(decision);
      } else if (uri && shell.core.may_download(uri)) {
        webkit_policy_decision_download(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // FALSE leaves a decision to WebKit's default, which lets it proceed; TRUE says it was made
      // here.
      if (shell.core.may_open_window()) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      // The second half of the navigation check: an address that passed above just because
      // frame-src admits it is ignored here when it is the window's own document. Frames and
      // subresources keep the default handling.
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      const char* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (uri && shell.core.may_show_in_window(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
  }
  return FALSE;
}

// Maps the WebKit request type to the core's Permission and answers at once, without asking the
// user. A type outside the three listed becomes Other, which may_grant declines whatever page is
// shown.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  Permission kind = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)     ? Permission::Media
                    : WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)    ? Permission::Clipboard
                    : WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) ? Permission::Notification
                                                                         : Permission::Other;
  if (shell.core.may_grant(kind)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

// Notification.permission reads "granted" from the first load, without a request.
void on_initialize_notification_permissions(WebKitWebContext* context, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  GList* allowed = nullptr;
  std::string own = std::string(kScheme) + "://app/";
  allowed = g_list_append(allowed, webkit_security_origin_new_for_uri(own.c_str()));
  if (kDevServer && !shell.config.dev_url.empty())
    allowed =
        g_list_append(allowed, webkit_security_origin_new_for_uri(shell.config.dev_url.c_str()));
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  // Frees the list's cells and drops this function's reference to each origin in it.
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

// ---- downloads of our page ----

std::filesystem::path download_folder(const Shell& shell) {
  // A missing or relative folder falls through to Downloads in the parent of data_dir, the folder
  // that build_view takes as the home.
  if (const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD); dir && *dir == '/')
    return dir;
  return shell.state.data_dir.parent_path() / "Downloads";
}

// Picks the file for a download that on_download_started let through. Each way out returns TRUE
// with either a destination set or the download cancelled, so WebKit does not choose a place
// itself.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  auto folder = download_folder(shell);
  if (!make_dirs(folder, 0755)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  auto path = unused_download_path(folder, suggested ? suggested : "");
  GError* error = nullptr;
  // The destination is set as a file: URI, so the path is escaped on the way: a space in the name
  // becomes %20.
  char* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    webkit_download_cancel(download);
    return TRUE;
  }
  // The path was unused when it was chosen; should a file of that name appear in the meantime, the
  // download fails instead of replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  webkit_download_set_destination(download, uri);
  g_free(uri);
  return TRUE;
}

// Checks the address again for downloads of this context, however they were started, since not
// each of them need pass through on_decide_policy. One that passes gets its destination from
// on_decide_destination.
void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!uri || !shell.core.may_download(uri)) {
    webkit_download_cancel(download);
    return;
  }
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), &shell);
}

// ---- the probe of the tests and benchmarks ----

void on_probe_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  // A script that throws, or whose promise rejects, gives no value but an error, and its message
  // becomes the probe's result.
  if (!value) {
    shell.probe->done(false, error ? error->message : "the probe script failed");
    if (error) g_error_free(error);
  } else {
    // undefined has no JSON form, so a script that returns nothing is reported as resolved with
    // "null".
    char* json = jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
    shell.probe->done(true, json ? json : "null");
    g_free(json);
    g_object_unref(value);
  }
  // Ends the run through the window's destroy handler; the pointer is already null if the window
  // closed before the script finished.
  if (shell.window) gtk_widget_destroy(shell.window);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  // probed is set for a page of ours alone, so an earlier load of about:blank does not use up the
  // one run.
  if (event != WEBKIT_LOAD_FINISHED || !shell.probe || shell.probed || !shell.core.page_is_ours())
    return;
  shell.probed = true;
  webkit_web_view_call_async_javascript_function(view, shell.probe->script.c_str(), -1, nullptr,
                                                 nullptr, nullptr, nullptr, on_probe_done, &shell);
}

// ---- building the window ----

std::filesystem::path folder_of(const char* xdg_variable, const std::filesystem::path& fallback) {
  const char* value = std::getenv(xdg_variable);
  // An unset, empty or relative variable does not count. With XDG_CACHE_HOME unset and a home of
  // /home/u the result is /home/u/.cache/vesk/webview.
  if (value && *value == '/') return std::filesystem::path(value) / "vesk" / "webview";
  return fallback / "vesk" / "webview";
}

bool has_a_gpu_render_node() {
  std::error_code error;
  // Render nodes have names such as renderD128. With the error_code a missing or unreadable
  // /dev/dri gives an empty listing, and so false, instead of an exception.
  for (const auto& node : std::filesystem::directory_iterator("/dev/dri", error))
    if (node.path().filename().string().starts_with("renderD")) return true;
  return false;
}

// Without a GPU the compositor's GL is the software rasteriser as well, and it drew the whole
// window for every frame of a transition: a toast fading in while messages arrived cost most of
// a core. The compositor then draws only the parts of a frame that changed.
void composite_only_what_changed(WebKitSettings* settings) {
  if (has_a_gpu_render_node()) return;
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    // Looked up by name in the full list, so a WebKit without this feature just leaves the
    // settings as they are.
    if (std::string_view(webkit_feature_get_identifier(feature)) ==
        "UseDamagingInformationForCompositing")
      webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

// Builds the parts in the order they depend on each other: data manager, context with its scheme,
// content manager with script and handler, settings, then the view, which takes its context and
// content manager at construction and cannot change them later. The page is loaded by run_shell
// afterwards, when the handlers are in place.
Result<void> build_view(Shell& shell) {
  // Web storage lives beside the user's other application data, outside .vesk-v2, which
  // the back end backs up, restores and wipes as its own.
  auto home = shell.state.data_dir.parent_path();
  auto data_dir = folder_of("XDG_DATA_HOME", home / ".local" / "share");
  auto cache_dir = folder_of("XDG_CACHE_HOME", home / ".cache");
  TRY(make_private_dirs(data_dir));
  TRY(make_private_dirs(cache_dir));

  // An ephemeral manager keeps web storage in memory; the two folders above exist then too, but
  // WebKit is not given them.
  if (shell.config.window.incognito) {
    shell.data_manager =
        GRef<WebKitWebsiteDataManager>(webkit_website_data_manager_new_ephemeral());
  } else {
    shell.data_manager = GRef<WebKitWebsiteDataManager>(
        webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                        "base-cache-directory", cache_dir.c_str(), nullptr));
  }
  shell.context = GRef<WebKitWebContext>(
      webkit_web_context_new_with_website_data_manager(shell.data_manager.get()));
  // Registered before the first load, because the start page itself is fetched through this scheme
  // unless a development page is set.
  webkit_web_context_register_uri_scheme(shell.context.get(), std::string(kScheme).c_str(),
                                         on_scheme_request, &shell, nullptr);
  g_signal_connect(shell.context.get(), "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notification_permissions), &shell);
  g_signal_connect(shell.context.get(), "download-started", G_CALLBACK(on_download_started),
                   &shell);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell.context.get());
  // Secure: crypto.subtle, the clipboard and media capture need a secure context.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(kScheme).c_str());

  shell.content = GRef<WebKitUserContentManager>(webkit_user_content_manager_new());
  auto script_text = page_api_script(shell.core.token());
  // TOP_FRAME keeps the script, and the token inside it, out of frames. DOCUMENT_START runs it
  // before the page's own scripts, which therefore find window.__VESK_SHELL__ already installed.
  WebKitUserScript* script =
      webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(shell.content.get(), script);
  webkit_user_script_unref(script);
  std::string handler(kMessageHandler);
  // The part after "::" limits the signal to messages for this handler. It is connected before the
  // handler is registered, so that no message can arrive without a receiver.
  g_signal_connect(shell.content.get(), ("script-message-with-reply-received::" + handler).c_str(),
                   G_CALLBACK(on_script_message), &shell);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          shell.content.get(), handler.c_str(), nullptr))
    return fail("the page's message handler could not be registered");

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, shell.config.window.javascript_enabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, kDevServer);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  composite_only_what_changed(settings);

  // The new view has a floating reference, which gtk_container_add in build_window takes over; the
  // view holds its own references to the context, the content manager and the settings.
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            shell.context.get(), "user-content-manager",
                                            shell.content.get(), "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "permission-request", G_CALLBACK(on_permission_request), &shell);
  g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
  return {};
}

// Applies the window configuration and puts the view from build_view inside, so that must have
// succeeded first. With visible false the window is built but not shown, and the page is still
// loaded.
void build_window(Shell& shell) {
  const WindowConfig& w = shell.config.window;
  GtkWindow* window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  shell.window = GTK_WIDGET(window);
  gtk_window_set_title(window, w.title.c_str());
  gtk_window_set_role(window, w.label.c_str());
  gtk_window_set_default_size(window, w.width, w.height);
  GdkGeometry geometry{};
  geometry.min_width = w.min_width;
  geometry.min_height = w.min_height;
  // GDK_HINT_MIN_SIZE makes GTK read the two minimum fields and pass over the zeros in the rest of
  // the struct.
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (w.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(window, w.resizable);
  gtk_window_set_decorated(window, w.decorations);
  gtk_window_set_keep_above(window, w.always_on_top);
  gtk_window_set_skip_taskbar_hint(window, w.skip_taskbar);

  // The pixbuf borrows the bytes and has no free function, so they must stay in the configuration
  // while the icon is in use. A row is 32 * 4 = 128 bytes, so 32 rows need 4096 bytes of RGBA.
  GdkPixbuf* icon =
      gdk_pixbuf_new_from_data(shell.config.window_icon_rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                               32, 32, 32 * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);

  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(shell.view));
  // The user's close, a signal and the probe all end here. The pointers are cleared before the
  // loop is told to stop, so later callbacks see that the window is gone.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto& s = *static_cast<Shell*>(data);
                     s.window = nullptr;
                     s.view = nullptr;
                     gtk_main_quit();
                   }),
                   &shell);
  if (w.fullscreen) gtk_window_fullscreen(window);
  if (w.maximized) gtk_window_maximize(window);
  if (w.visible) {
    gtk_widget_show_all(shell.window);
    if (w.focus) gtk_window_present(window);
  }
}

// Watches a Unix signal for as long as the object lives. GLib calls fn from the main loop and not
// inside the signal handler, so fn may use GTK.
struct SignalWatch {
  guint id;
  SignalWatch(int signal, GSourceFunc fn, gpointer data)
      : id(g_unix_signal_add(signal, fn, data)) {}
  ~SignalWatch() { g_source_remove(id); }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;
};

// Without a GPU render node, GL here is Mesa's software rasteriser, and WebKit's GPU painting
// threads crashed the web process inside it (a segfault in swrast_dri) while a long chat was
// drawn: Skia paints on the CPU instead. A value the user set is kept.
void paint_on_the_cpu_without_a_gpu() {
  if (!has_a_gpu_render_node()) g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

}  // namespace

// Runs one session: environment and GTK, shell, signal watches, worker, view, window, loop, then
// the teardown. The configuration and the state are borrowed and must outlive the call. An error
// is returned just for the steps before the loop; afterwards the result says whether the caller
// may destroy the state.
Result<ShellEnd> run_shell(const HostConfig& config, AppState& state, const ShellProbe* probe) {
  // The application id: the window's class (X11) and app id (Wayland) name the installed
  // desktop entry, so the desktop shows the entry's name and icon for the window.
  g_set_prgname(config.identifier.c_str());
  g_set_application_name(config.product_name.c_str());
  // Must come before WebKit starts its web process, which inherits the environment.
  paint_on_the_cpu_without_a_gpu();
  // gtk_init would end the process when there is no display; the check form returns, so the caller
  // can report the error.
  if (!gtk_init_check(nullptr, nullptr)) return fail("cannot open the display");

  Shell shell(config, state, probe);
  // Installed before the window exists: a polite stop from the session or a terminal closes the
  // window like the user would, so web storage is written out.
  auto close_window = +[](gpointer data) -> gboolean {
    auto& s = *static_cast<Shell*>(data);
    // A second signal during shutdown finds a null window and does nothing.
    if (s.window) gtk_widget_destroy(s.window);
    // The source must stay installed, because SignalWatch's destructor removes it by its id.
    return G_SOURCE_CONTINUE;
  };
  SignalWatch term(SIGTERM, close_window, &shell);
  SignalWatch interrupt(SIGINT, close_window, &shell);

  // Made before the view, so that on_script_message finds a worker from the first message on. The
  // command function captures the state and not the shell, because a command left running outlasts
  // the shell, while the caller keeps the state.
  shell.worker = std::make_unique<CommandWorker>(
      [&state](std::string_view name, const Json& args, const EventSink& events) {
        return command_router(state, events, name, args);
      },
      [&shell](WorkerOutput out) { post_output(shell, std::move(out)); });

  TRY(build_view(shell));
  build_window(shell);
  webkit_web_view_load_uri(shell.view, shell.core.start_page().c_str());

  gtk_main();

  // The window is gone. A command still running (a child that never ends, a long agent run)
  // must not hold the app open: its thread is left to the end of the process, and the state
  // it uses is kept by the caller.
  bool left_running = !shell.worker->stop_unless_busy();
  shell.worker.reset();
  {
    std::lock_guard lock(shell.outputs_mutex);
    // With the page gone these outputs have no receiver; a drain that is already scheduled finds
    // an empty queue.
    shell.outputs.clear();
  }
  // Runs what is still pending, such as that drain, while the shell its callbacks point to exists.
  // FALSE makes the call return when nothing is ready instead of waiting.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  // Calls without an answer still hold a reply reference, which send_reply would have released;
  // clearing the map then releases their contexts.
  for (auto& [id, pending] : shell.replies)
    if (pending.reply) webkit_script_message_reply_unref(pending.reply);
  shell.replies.clear();
  return left_running ? ShellEnd::CommandLeftRunning : ShellEnd::Clean;
}

}  // namespace vesk
