#include "app/start.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "app/context.h"
#include "app/host.h"
#include "app/page_key.h"
#include "app/marker.h"
#include "app/policy.h"
#include "app/profile.h"
#include "app/test_timing.h"
#include "relay_config.h"

namespace mirl {
namespace {

constexpr const char* kStartFailed = "Unable to start the MIRL application";
constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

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

// Built on a short-lived thread of its own, with an 8 MiB stack whatever the
// main thread's limit; the main thread waits for it.
AppContext build_context_on_big_stack() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0) fatal("unable to create thread with 8MiB stack");
  bool created = pthread_attr_setstacksize(&attr, kContextStack) == 0 &&
                 pthread_create(&thread, &attr, build_context_thread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!created) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (!job.ctx) fatal("The generated application context failed during creation: " + job.error);
  return std::move(*job.ctx);
}

HostOptions read_options(int argc, char** argv) {
  HostOptions options;
#ifdef MIRL_TEST_BUILD
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
#else
  // The shipped program takes no command line of its own.
  (void)argc;
  (void)argv;
#endif
  return options;
}

// What the application's signal handlers share for the whole run.
struct Run {
  AppContext ctx;
  std::string binding;
  HostOptions options;
  ProfileFolders folders;
  std::optional<ProfileLock> lock;
  std::future<PageKey> page_key;
  std::unique_ptr<Host> host;
};

// The primary instance only: the profile's folders made private, and the
// lock that keeps any other process off them (D-Bus may be missing, so the
// application id alone cannot promise one writer).
void on_startup(GApplication*, gpointer data) {
  auto* run = static_cast<Run*>(data);
  timing_mark("app-startup");
  for (const std::string& folder : {run->folders.data, run->folders.cache, run->folders.config})
    if (auto made = make_private_folder(folder); !made) fatal(std::string(kStartFailed) + ": " + made.error);
  // The test build's WebDriver sessions follow one another on one profile.
  auto lock = ProfileLock::take(run->folders.data, run->options.automation ? 15000 : 0);
  if (!lock) fatal(lock.error);
  run->lock.emplace(std::move(*lock.value));
  // The keyring may take a while to answer: it does so on its own thread
  // while the setup step builds the webview.
  run->page_key = std::async(std::launch::async, find_page_key, run->folders, run->ctx.identifier);
}

// The first activation runs the setup step; a later one (a second launch)
// only brings the window forward.
void on_activate(GApplication* app, gpointer data) {
  auto* run = static_cast<Run*>(data);
  timing_mark("app-activate");
  if (run->host) {
    run->host->present();
    return;
  }
  run->host = std::make_unique<Host>(std::move(run->ctx), run->binding, run->options, run->folders,
                                     std::move(run->page_key), [app] { g_application_quit(app); });
  if (auto set_up = run->host->setup(GTK_APPLICATION(app)); !set_up)
    fatal(std::string(kStartFailed) + ": " + set_up.error);
}

}  // namespace

int run_host(int argc, char** argv) {
  timing_mark("main");
  harden_process();
  const HostOptions options = read_options(argc, argv);

  // 1. The relay binding, as the executable holds it.
  auto binding = parse_binding_marker(read_binding_marker());
  if (!binding) fatal("Missing native relay binding");

  // 2. The application context.
  AppContext ctx = build_context_on_big_stack();

  // 3. The binding must be exactly what the relay origin rules make of its host.
  if (auto checked = check_relay_binding(*binding); !checked) fatal("Invalid native relay binding: " + checked.error);

  // 4. The security policy, rewritten to admit the relay.
  if (!ctx.policy) fatal("Missing native policy");
  auto rewritten = rewrite_policy(*ctx.policy, ctx.gateway_origin, *binding);
  if (!rewritten) fatal("Invalid native policy: " + rewritten.error);
  ctx.policy = std::move(*rewritten.value);

  // 5. The toolkit, then the application: one instance per user session
  //    (a second launch hands over to the first and ends with status 0).
  if (!gtk_init_check(nullptr, nullptr)) fatal(std::string(kStartFailed) + ": cannot open the display");
  timing_mark("toolkit-ready");
  g_set_prgname(ctx.identifier.c_str());
  g_set_application_name(ctx.product_name.c_str());

  Run run{std::move(ctx), *binding, options, {}, std::nullopt, {}, nullptr};
  run.folders = profile_folders(run.ctx.identifier);
  // Under WebDriver each session is its own process; the profile lock alone
  // keeps them apart.
  const GApplicationFlags flags = options.automation ? G_APPLICATION_NON_UNIQUE : G_APPLICATION_DEFAULT_FLAGS;
  g_autoptr(GtkApplication) app = gtk_application_new(run.ctx.identifier.c_str(), flags);
  g_signal_connect(app, "startup", G_CALLBACK(on_startup), &run);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), &run);
  // The shipped program takes no command line: the application sees none.
  int status = g_application_run(G_APPLICATION(app), 0, nullptr);
  run.host.reset();
  return status;
}

}  // namespace mirl
