#include "app/start.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "app/context.h"
#include "app/host.h"
#include "app/marker.h"
#include "app/policy.h"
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

}  // namespace

int run_host(int argc, char** argv) {
  timing_mark("main");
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

  // 5. The toolkit, then the setup step; the event loop runs until the window is gone.
  if (!gtk_init_check(nullptr, nullptr)) fatal(std::string(kStartFailed) + ": cannot open the display");
  g_set_prgname(ctx.identifier.c_str());
  g_set_application_name(ctx.product_name.c_str());

  Host host(std::move(ctx), *binding, options, [] { gtk_main_quit(); });
  if (auto set_up = host.setup(); !set_up) fatal(std::string(kStartFailed) + ": " + set_up.error);
  gtk_main();
  return 0;
}

}  // namespace mirl
