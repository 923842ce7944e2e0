#include "src/start/desktop_window.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <iostream>
#include <string>

#include "src/lib/embedded_files.h"
#include "src/platform/app_info.h"

namespace velmora::lib {

namespace {

constexpr const char* kScheme = "velmora";
constexpr const char* kOrigin = "velmora://app";
constexpr int kWidth = 1280, kHeight = 832, kMinWidth = 720, kMinHeight = 480;
// How long a close request waits for the page to send what it holds back.
constexpr guint kCloseFlushMs = 2000;
// Resolves once the page has taken the `keys` key presses handed to it and
// the core has its pending save, rename and task text sync; a page that never
// set the hook (still loading, or failed) has nothing to send.
constexpr const char* kBeforeClose = "return window.__velmoraBeforeClose ? window.__velmoraBeforeClose(keys) : null;";

struct Window {
  AppContext* app = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  core::EventBus::SinkId sink = 0;
  bool closing = false;  // a close request is waiting for the page
  bool closed = false;   // the main loop has been told to quit
  guint closeTimer = 0;
  // Key presses handed to the web view since the page was loaded. WebKit
  // passes them on one at a time, so a close request can overtake some.
  guint keysToPage = 0;
};

bool isOwnOrigin(const char* uri) {
  if (!uri) return false;
  std::string u(uri);
  return u == kOrigin || u.rfind(std::string(kOrigin) + "/", 0) == 0;
}

// The page saves files (a Markdown export, a backup) as downloads of blob:
// addresses it made itself.
bool isOwnBlob(const char* uri) { return uri && std::string(uri).rfind(std::string("blob:") + kOrigin + "/", 0) == 0; }

void serveScheme(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  std::string uri = webkit_uri_scheme_request_get_uri(request);
  if (!isOwnOrigin(uri.c_str())) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown origin");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  if (path.empty() || path == "/") path = "/index.html";
  auto* asset = new assets::Asset(assets::assetOrIndex(path));
  auto length = static_cast<gint64>(asset->body.size());
  std::string type = asset->contentType;
  // The bytes stay owned by the asset until WebKit is done with the stream.
  GBytes* bytes = g_bytes_new_with_free_func(
      asset->body.data(), asset->body.size(), [](gpointer p) { delete static_cast<assets::Asset*>(p); }, asset);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// The reply travels back to the GTK thread with its JSON text.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;  // the page's, from the message
  std::string json;
};

gboolean deliverReply(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  JSCValue* value = jsc_value_new_string(pending->context, pending->json.c_str());
  webkit_script_message_reply_return_value(pending->reply, value);
  g_object_unref(value);
  g_object_unref(pending->context);
  webkit_script_message_reply_unref(pending->reply);
  delete pending;
  return G_SOURCE_REMOVE;
}

gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* w = static_cast<Window*>(data);
  // Calls still arriving after the window closed find the core stopped.
  if (!w->view) {
    webkit_script_message_reply_return_error_message(reply, "the window is closing");
    return TRUE;
  }
  // Access policy: only the app's own page may reach the core.
  if (!isOwnOrigin(webkit_web_view_get_uri(w->view))) {
    webkit_script_message_reply_return_error_message(reply, "not allowed from this page");
    return TRUE;
  }
  char* text = jsc_value_to_json(message, 0);
  Json call = Json::parse(text ? text : "", nullptr, false);
  g_free(text);
  if (call.is_discarded() || !call.is_object() || !call.contains("name") || !call["name"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, "a call is {name, args}");
    return TRUE;
  }
  Json args = call.contains("args") ? call["args"] : Json::object();
  webkit_script_message_reply_ref(reply);
  // Replies are made in the page's own context rather than a new JavaScript VM each time.
  auto* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  w->app->dispatcher().invoke(call["name"].get<std::string>(), std::move(args),
                              [reply, context](core::InvokeResult result) {
                                g_idle_add(deliverReply, new PendingReply{reply, context, result.text()});
                              });
  return TRUE;
}

struct PendingEvent {
  Window* window;
  std::string script;
};

gboolean deliverEvent(gpointer data) {
  auto* e = static_cast<PendingEvent*>(data);
  if (e->window->view) {
    webkit_web_view_evaluate_javascript(e->window->view, e->script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
  }
  delete e;
  return G_SOURCE_REMOVE;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request =
      webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(nav));
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isOwnOrigin(uri)) return FALSE;
  if (isOwnBlob(uri)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Outside links open in the user's browser; the window never leaves the app.
  std::string u = uri ? uri : "";
  if (u.rfind("https://", 0) == 0 || u.rfind("http://", 0) == 0 || u.rfind("mailto:", 0) == 0) {
    gtk_show_uri_on_window(GTK_WINDOW(w->window), u.c_str(), GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void onSaveChosen(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* download = static_cast<WebKitDownload*>(data);
  char* path = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) : nullptr;
  if (path) {
    // The dialog has already asked before replacing a file.
    webkit_download_set_allow_overwrite(download, TRUE);
    webkit_download_set_destination(download, path);
    g_free(path);
  } else {
    webkit_download_cancel(download);
  }
  g_object_unref(download);
  g_object_unref(dialog);
}

// Where a saved file goes is the user's choice, in the system's save dialog
// (the downloads folder and the page's file name to start with).
gboolean onDecideDestination(WebKitDownload* download, gchar* suggestedName, gpointer data) {
  auto* w = static_cast<Window*>(data);
  std::string name = suggestedName && *suggestedName ? suggestedName : "download";
  // Titled with the file's name: the dialog's own buttons are in the system's language.
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(name.c_str(), GTK_WINDOW(w->window), GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  gtk_file_chooser_set_current_folder(chooser, folder ? folder : g_get_home_dir());
  gtk_file_chooser_set_current_name(chooser, name.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(onSaveChosen), g_object_ref(download));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  return TRUE;  // the download waits for the dialog's answer
}

// A save that fails says so on the page; one the user cancelled does not.
void onDownloadFailed(WebKitDownload*, GError* error, gpointer data) {
  auto* w = static_cast<Window*>(data);
  if (g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) return;
  std::cerr << "velmora: saving a file failed: " << error->message << std::endl;
  if (!w->view) return;
  webkit_web_view_evaluate_javascript(w->view, "window.__velmoraSaveFailed&&window.__velmoraSaveFailed()", -1, nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer data) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), data);
  g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), data);
}

void finishClose(Window* w) {
  if (w->closed) return;
  w->closed = true;
  if (w->closeTimer != 0) g_source_remove(w->closeTimer);
  w->closeTimer = 0;
  gtk_widget_hide(w->window);
  gtk_main_quit();
}

void onPageFlushed(GObject* view, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error) {
    std::cerr << "velmora: the page could not send its last changes: " << error->message << std::endl;
    g_error_free(error);
  }
  if (value) g_object_unref(value);
  finishClose(static_cast<Window*>(data));
}

gboolean onCloseTimeout(gpointer data) {
  auto* w = static_cast<Window*>(data);
  w->closeTimer = 0;
  std::cerr << "velmora: the page did not answer the close request in time; closing" << std::endl;
  finishClose(w);
  return G_SOURCE_REMOVE;
}

// A close request (the window's close button, SIGINT, SIGTERM) first lets the
// page send its debounced save and syncs, for two seconds at most; quitting at
// once would lose the last keystrokes. Further requests meanwhile change
// nothing.
void requestClose(Window* w) {
  if (w->closing || w->closed) return;
  w->closing = true;
  w->closeTimer = g_timeout_add(kCloseFlushMs, onCloseTimeout, w);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "keys", "u", w->keysToPage);
  webkit_web_view_call_async_javascript_function(w->view, kBeforeClose, -1, g_variant_dict_end(&args), nullptr, nullptr,
                                                 nullptr, onPageFlushed, w);
}

gboolean countKey(GtkWidget*, GdkEventKey*, gpointer data) {
  ++static_cast<Window*>(data)->keysToPage;
  return FALSE;  // WebKit handles the key as usual
}

void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(data)->keysToPage = 0;
}

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
  requestClose(static_cast<Window*>(data));
  return TRUE;  // the window stays until the page has answered
}

gboolean closeOnSignal(gpointer data) {
  requestClose(static_cast<Window*>(data));
  return G_SOURCE_CONTINUE;
}

}  // namespace

int runDesktopWindow(AppContext& app) {
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "velmora: cannot open a window (no display); use --serve" << std::endl;
    return 1;
  }
  Window w;
  w.app = &app;

  std::string storage = app.dataDir() + "/webview";
  WebKitWebsiteDataManager* dataManager = webkit_website_data_manager_new(
      "base-data-directory", storage.c_str(), "base-cache-directory", (storage + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(dataManager);
  webkit_web_context_register_uri_scheme(context, kScheme, serveScheme, nullptr, nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(onDownloadStarted), &w);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-with-reply-received::velmora", G_CALLBACK(onScriptMessage), &w);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "velmora", nullptr);

  w.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(w.view);
  webkit_settings_set_enable_developer_extras(settings, TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(w.view, "decide-policy", G_CALLBACK(onDecidePolicy), &w);
  g_signal_connect(w.view, "key-press-event", G_CALLBACK(countKey), &w);
  g_signal_connect(w.view, "load-changed", G_CALLBACK(onLoadChanged), &w);

  w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(w.window, "main");
  gtk_window_set_title(GTK_WINDOW(w.window), platform::kProductName);
  gtk_window_set_default_size(GTK_WINDOW(w.window), kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(GTK_WINDOW(w.window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_icon_name(GTK_WINDOW(w.window), platform::kIdentifier);
  gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
  g_signal_connect(w.window, "delete-event", G_CALLBACK(onDeleteEvent), &w);
  // Destroyed from outside without a close request: nothing to wait for.
  g_signal_connect(w.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     auto* win = static_cast<Window*>(data);
                     if (!win->closed) {
                       win->closed = true;
                       gtk_main_quit();
                     }
                   }),
                   &w);

  w.sink = app.events().subscribe([&w](const std::string& name, const Json& payload) {
    std::string script = "window.__velmoraDispatch&&window.__velmoraDispatch(" + Json(name).dump() + "," +
                         payload.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace) + ")";
    g_idle_add(deliverEvent, new PendingEvent{&w, std::move(script)});
  });

  guint onSigint = g_unix_signal_add(SIGINT, closeOnSignal, &w);
  guint onSigterm = g_unix_signal_add(SIGTERM, closeOnSignal, &w);

  webkit_web_view_load_uri(w.view, (std::string(kOrigin) + "/index.html").c_str());
  gtk_widget_show_all(w.window);
  gtk_main();
  g_source_remove(onSigint);
  g_source_remove(onSigterm);
  if (w.closeTimer != 0) g_source_remove(w.closeTimer);
  w.closeTimer = 0;

  app.events().unsubscribe(w.sink);
  // Run the core's shutdown path while the GTK objects still exist, then drop
  // the events that were queued for a view that is going away.
  app.shutdown();
  w.view = nullptr;
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  g_object_unref(content);
  g_object_unref(context);
  g_object_unref(dataManager);
  return 0;
}

}  // namespace velmora::lib
