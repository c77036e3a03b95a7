// The floor of the window benchmark: a bare GTK window with a WebKitGTK view that loads the
// same embedded page through the same kind of scheme, and nothing of the app (no start-up,
// database, policy, page API, own web storage or command worker). Like vesk-app-probe it
// runs the script on standard input in the page once it has loaded, prints
// {"resolved": bool, "result": ...} and closes.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <iterator>
#include <string>

#include "base/json.h"
#include "shell/asset_table.h"
#include "shell/embedded.h"

namespace {

vesk::AssetTable table(vesk::embedded_bundle().files);
std::string script;
bool started = false;

void serve(WebKitURISchemeRequest* request, gpointer) {
  auto answer = table.serve(webkit_uri_scheme_request_get_path(request));
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(answer.mime_type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finished(GObject* view, GAsyncResult* result, gpointer window) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  vesk::Json line = vesk::Json::object();
  line["resolved"] = value != nullptr;
  if (value) {
    char* json = jsc_value_to_json(value, 0);
    line["result"] = vesk::Json::parse(json ? json : "null", nullptr, false);
    g_free(json);
    g_object_unref(value);
  } else {
    line["result"] = error ? error->message : "failed";
    if (error) g_error_free(error);
  }
  std::cout << line.dump() << std::endl;
  gtk_widget_destroy(GTK_WIDGET(window));
}

void loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer window) {
  if (event != WEBKIT_LOAD_FINISHED || started) return;
  started = true;
  webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, nullptr, nullptr,
                                                 nullptr, nullptr, finished, window);
}

}  // namespace

int main() {
  script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  if (!gtk_init_check(nullptr, nullptr)) return 1;
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, "vesk", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "vesk");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vesk");

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
  GtkWidget* view = webkit_web_view_new_with_context(context);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(loaded), window);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "vesk://app/index.html");
  gtk_main();
  return 0;
}
