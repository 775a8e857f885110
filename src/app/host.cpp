#include "app/host.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/assets.h"
#include "app/marker.h"
#include "app/policy.h"
#include "app/recovery_reader.h"
#include "copy_files.h"
#include "copy_store.h"
#include "file_exports.h"
#include "relay_config.h"

namespace mirl {
namespace {

#ifdef MIRL_TEST_BUILD
// Start-up figures for the benchmark: epoch milliseconds of each milestone.
bool timing_enabled() { return g_getenv("MIRL_TEST_TIMING") != nullptr; }
void timing(const char* milestone, double epoch_ms) {
  if (timing_enabled()) {
    std::printf("mirl-timing %s %.1f\n", milestone, epoch_ms);
    std::fflush(stdout);
  }
}
double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

// Prints `milestone` with the epoch time the page reports once `probe` (a
// function body answering a time or null) first answers a time.
void timing_when(WebKitWebView* view, const char* milestone, const std::string& probe) {
  const std::string script = "return await new Promise((done) => { const look = () => { const t = (() => { " + probe +
                             " })(); if (t !== null) done(t); else setTimeout(look, 5); }; look(); });";
  webkit_web_view_call_async_javascript_function(
      view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer name) {
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
        if (value) {
          timing(static_cast<const char*>(name), jsc_value_to_double(value));
          g_object_unref(value);
        }
      },
      const_cast<char*>(milestone));
}
#endif

constexpr const char* kStartFailed = "Unable to start the MIRL application";

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

std::string data_folder(const AppContext& ctx) {
  return std::string(g_get_user_data_dir()) + "/" + ctx.identifier;
}

std::string cache_folder(const AppContext& ctx) {
  return std::string(g_get_user_cache_dir()) + "/" + ctx.identifier;
}

// The page's every-page hash list: this shell injects no inline scripts of
// its own (the page globals and the bridge are user scripts, not page scripts).
const std::string kEveryPageHashes;

void serve_request(WebKitURISchemeRequest* request, gpointer user) {
  const std::string& policy = *static_cast<const std::string*>(user);
  std::string path = request_path_of(webkit_uri_scheme_request_get_uri(request));
  auto served = serve_asset(path, policy, kEveryPageHashes);
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Asset unavailable");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  auto* body = new std::string(std::move(served->body));
  GInputStream* stream = g_memory_input_stream_new_from_data(
      body->data(), static_cast<gssize>(body->size()), [](gpointer) {});
  // The body string lives as long as the stream.
  g_object_set_data_full(G_OBJECT(stream), "mirl-body", body, [](gpointer b) { delete static_cast<std::string*>(b); });
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(body->size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(served->status), "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (!served->policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", served->policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

// Downloads (the page's file saving) land in the user's download folder,
// never over an existing file.
gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (!dir) dir = g_get_home_dir();
  g_mkdir_with_parents(dir, 0700);
  g_autofree char* base = g_path_get_basename(suggested && *suggested ? suggested : "fichier");
  std::string name = base;
  std::string stem = name;
  std::string ext;
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  std::string path = std::string(dir) + "/" + name;
  for (int i = 2; g_file_test(path.c_str(), G_FILE_TEST_EXISTS) && i < 10000; ++i)
    path = std::string(dir) + "/" + stem + " (" + std::to_string(i) + ")" + ext;
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

bool is_own_blob(const char* uri) { return uri && g_str_has_prefix(uri, "blob:app://localhost/"); }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if ((uri && is_application_address(uri)) || is_own_blob(uri) || (uri && std::strcmp(uri, "about:blank") == 0 &&
                                                                        !webkit_navigation_action_is_user_gesture(action)))
        webkit_policy_decision_use(decision);
      else
        webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* resp = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(resp) ||
          is_own_blob(webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(resp)))) {
        webkit_policy_decision_download(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void turn_off_link_preconnect(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* f = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(f), "LinkPreconnect") == 0)
      webkit_settings_set_feature_enabled(settings, f, FALSE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace

bool is_application_address(const std::string& uri) {
  // Scheme and host are compared exactly; port, path, query and fragment are not.
  constexpr std::string_view prefix = "app://localhost";
  if (uri.compare(0, prefix.size(), prefix) != 0) return false;
  if (uri.size() == prefix.size()) return true;
  char next = uri[prefix.size()];
  return next == '/' || next == ':' || next == '?' || next == '#';
}

Host::Host(AppContext ctx, std::string relay_binding, HostOptions options)
    : ctx_(std::move(ctx)), relay_binding_(std::move(relay_binding)), options_(options) {}

Host::~Host() = default;

std::vector<CommandSpec> Host::command_table() {
  std::vector<CommandSpec> table;
  table.push_back({"writing_fullscreen", {{"leave", ArgType::Boolean}},
                   [this](const Caller& c, const nlohmann::json& a, Reply r) {
                     r(writing_fullscreen(c, a["leave"].get<bool>()));
                   }});
  table.push_back({"finish_close", {}, [this](const Caller& c, const nlohmann::json&, Reply r) { r(finish_close(c)); }});
  table.push_back({"open_mirl_website", {}, [this](const Caller& c, const nlohmann::json&, Reply r) {
                     r(open_address(c, ctx_.website_url, "MIRL_WEBSITE_UNAVAILABLE"));
                   }});
  table.push_back({"open_example_source", {}, [this](const Caller& c, const nlohmann::json&, Reply r) {
                     r(open_address(c, ctx_.example_source_url, "MIRL_EXAMPLE_SOURCE_UNAVAILABLE"));
                   }});
  table.push_back({"mirl_recovery_reader", {}, [this](const Caller& c, const nlohmann::json&, Reply r) {
                     r(recovery_reader(c));
                   }});
  table.push_back(file_export_command());
  for (auto& c : copy_commands(std::static_pointer_cast<CopyStore>(copy_store_), [this] { return window_; }))
    table.push_back(std::move(c));
  // Writing assistance is not offered by this build yet.
  auto unavailable = [](const Caller&, const nlohmann::json&, Reply r) {
    r(CommandResult::error("MIRL_ASSISTANCE_HOST_UNAVAILABLE"));
  };
  table.push_back({"assistance_request", {{"requestId", ArgType::String}, {"action", ArgType::String}}, unavailable});
  table.push_back({"assistance_cancel", {{"requestId", ArgType::String}}, unavailable});
  table.push_back({"assistance_open_authorization", {{"requestId", ArgType::String}}, unavailable});
  return table;
}

std::string Host::setup() {
  std::shared_ptr<CopyStore> store = prepare_copy_store(data_folder(ctx_));
  copies_ready_ = store != nullptr;
  copy_store_ = store;
  bridge_ = std::make_unique<Bridge>(command_table());
  create_window();
  if (!window_) return "the main window could not be created";
  return {};
}

void Host::create_window() {
  const std::string data = data_folder(ctx_);
  const std::string cache = cache_folder(ctx_);
  // Explicit folders: by default WebKit derives them from the program name,
  // and the author's library lives there.
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", (data + "/webview").c_str(), "base-cache-directory", (cache + "/webview").c_str(), nullptr);
  web_context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_web_context_register_uri_scheme(web_context_, "app", serve_request, &*ctx_.policy, nullptr);
  g_signal_connect(web_context_, "download-started", G_CALLBACK(on_download_started), nullptr);
#ifdef MIRL_TEST_BUILD
  // Automation opens an inspector port to every local process: only the
  // test build, started by the WebDriver, ever allows it.
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started",
                     G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
                       WebKitApplicationInfo* info = webkit_application_info_new();
                       webkit_application_info_set_name(info, "MIRL");
                       webkit_application_info_set_version(info, 0, 1, 0);
                       webkit_automation_session_set_application_info(session, info);
                       webkit_application_info_unref(info);
                       g_signal_connect(session, "create-web-view",
                                        G_CALLBACK(+[](WebKitAutomationSession*, gpointer h) -> WebKitWebView* {
                                          return static_cast<Host*>(h)->view();
                                        }),
                                        self);
                     }),
                     this);
  }
#endif

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string globals = policy_script(ctx_.release_id, relay_binding_, "desktop", copies_ready_, false);
  for (const std::string& source : {globals, bridge_->script()}) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  WebKitSettings* settings = webkit_settings_new();
  turn_off_link_preconnect(settings);
  webkit_settings_set_enable_developer_extras(settings, options_.automation);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
#ifdef MIRL_TEST_BUILD
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
#endif

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);
  bridge_->attach(content, view_, ctx_.window.label);
  g_object_unref(content);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view_, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                     static_cast<Host*>(self)->request_close();
                   }),
                   this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, ctx_.window.title.c_str());
  gtk_window_set_default_size(window_, ctx_.window.width, ctx_.window.height);
  GdkGeometry geometry{};
  geometry.min_width = ctx_.window.min_width;
  geometry.min_height = ctx_.window.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_widget_set_name(GTK_WIDGET(window_), ctx_.window.label.c_str());
  if (const EmbeddedAsset* icon = find_asset(ctx_.icon)) {
    if (auto png = brotli_decompress(icon->data, icon->size)) {
      GInputStream* in = g_memory_input_stream_new_from_data(g_memdup2(png->data(), png->size()),
                                                             static_cast<gssize>(png->size()), g_free);
      if (GdkPixbuf* pixbuf = gdk_pixbuf_new_from_stream(in, nullptr, nullptr)) {
        gtk_window_set_icon(window_, pixbuf);
        gtk_window_set_default_icon(pixbuf);
        g_object_unref(pixbuf);
      }
      g_object_unref(in);
    }
  }
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     static_cast<Host*>(self)->request_close();
                     return TRUE;  // held back: only finish_close destroys the window
                   }),
                   this);
  g_signal_connect(window_, "window-state-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventWindowState* e, gpointer self) -> gboolean {
                     static_cast<Host*>(self)->fullscreen_ = e->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* host = static_cast<Host*>(self);
                     host->window_ = nullptr;
                     host->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  webkit_web_view_load_uri(view_, ("app://localhost/" + ctx_.window.page).c_str());
  gtk_widget_show_all(GTK_WIDGET(window_));
#ifdef MIRL_TEST_BUILD
  timing("window-shown", now_ms());
  if (timing_enabled())
    g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                       if (e != WEBKIT_LOAD_COMMITTED) return;
                       timing("page-committed", now_ms());
                       timing_when(v, "module-running",
                                   "const m = performance.getEntriesByName('mirl:module')[0];"
                                   " return m ? performance.timeOrigin + m.startTime : null;");
                       // The workspace drawn with a scene open in its editor.
                       timing_when(v, "workspace-drawn",
                                   "return document.querySelector('.atelier .cm-content')"
                                   " ? performance.timeOrigin + performance.now() : null;");
                     }),
                     nullptr);
#endif
}

void Host::request_close() {
  if (!view_ || destroying_) return;
  // A page that cannot even run the close script (still loading, or broken)
  // holds no handler and nothing to save: the window closes at once rather
  // than staying open for good.
  webkit_web_view_evaluate_javascript(
      view_, kCloseScript, -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value) g_object_unref(value);
        if (!error) return;
        g_error_free(error);
        static_cast<Host*>(self)->finish_close({"main", ""});
      },
      this);
}

CommandResult Host::writing_fullscreen(const Caller& caller, bool leave) {
  if (!is_main_label(caller)) return CommandResult::null();
  if (!window_) return CommandResult::error("The main window is gone");
  bool target = leave ? false : !fullscreen_;
  if (target) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
  return CommandResult::null();
}

CommandResult Host::finish_close(const Caller& caller) {
  if (!is_main_label(caller)) return CommandResult::null();
  if (!window_ || destroying_) return CommandResult::null();
  destroying_ = true;
  guint id = g_idle_add(
      [](gpointer self) -> gboolean {
        auto* host = static_cast<Host*>(self);
        if (host->window_) gtk_widget_destroy(GTK_WIDGET(host->window_));
        return G_SOURCE_REMOVE;
      },
      this);
  if (id == 0) {
    destroying_ = false;
    return CommandResult::error("Unable to close the main window");
  }
  return CommandResult::null();
}

CommandResult Host::open_address(const Caller& caller, const std::string& url, const char* error_code) {
  if (!is_main_label(caller) || url.rfind("https://", 0) != 0) return CommandResult::error(error_code);
  GError* error = nullptr;
  gboolean ok = gtk_show_uri_on_window(window_, url.c_str(), GDK_CURRENT_TIME, &error);
  if (error) g_error_free(error);
  return ok ? CommandResult::null() : CommandResult::error(error_code);
}

CommandResult Host::recovery_reader(const Caller& caller) const {
  constexpr const char* kUnavailable = "MIRL_RECOVERY_READER_UNAVAILABLE";
  if (!is_main_label(caller)) return CommandResult::error(kUnavailable);
  auto text = read_recovery_reader(resource_folder(), ctx_.recovery_reader_bytes, ctx_.recovery_reader_sha256);
  if (!text) return CommandResult::error(kUnavailable);
  return CommandResult::value(*text);
}

namespace {

struct ContextJob {
  std::optional<AppContext> ctx;
  std::string error;
};

void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->ctx = build_app_context();
  } catch (const std::exception& e) {
    job->error = e.what();
  } catch (...) {
    job->error = "unknown error";
  }
  return nullptr;
}

}  // namespace

int run_host(int argc, char** argv) {
  HostOptions options;
#ifdef MIRL_TEST_BUILD
  timing("main", now_ms());
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
#else
  // The shipped program takes no command line of its own.
  (void)argc;
  (void)argv;
#endif

  auto binding = parse_binding_marker(read_binding_marker());
  if (!binding) fatal("Missing native relay binding");

  ContextJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, 8 * 1024 * 1024) != 0 ||
      pthread_create(&thread, &attr, build_context_thread, &job) != 0)
    fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.ctx) fatal("The generated application context failed during creation: " + job.error);
  AppContext ctx = std::move(*job.ctx);

  if (std::string refusal = check_relay_binding(*binding); !refusal.empty())
    fatal("Invalid native relay binding: " + refusal);

  if (!ctx.policy) fatal("Missing native policy");
  auto rewritten = rewrite_policy(*ctx.policy, ctx.gateway_origin, *binding);
  if (auto* refusal = std::get_if<PolicyRefusal>(&rewritten)) fatal("Invalid native policy: " + refusal->text);
  ctx.policy = std::get<std::string>(rewritten);

  if (!gtk_init_check(nullptr, nullptr)) fatal(std::string(kStartFailed) + ": cannot open the display");
  g_set_prgname(ctx.identifier.c_str());
  g_set_application_name(ctx.product_name.c_str());

  Host host(std::move(ctx), *binding, options);
  if (std::string error = host.setup(); !error.empty()) fatal(std::string(kStartFailed) + ": " + error);
  gtk_main();
  return 0;
}

}  // namespace mirl
