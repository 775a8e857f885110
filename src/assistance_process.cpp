/*
 * Starts the program as a child process, sends it one descriptor line on its standard input and
 * learns its port from the first line of its standard output. launch_program blocks until that
 * port is known, and once the process exists a failed step kills and reaps it before returning.
 * ProgramHost::start then takes over the process and pipes and arms two asynchronous operations,
 * one waiting for the exit and one emptying the output. Closing the input is the request to end;
 * retire adds a kill timer to it. Pending callbacks hold weak pointers, so they do not keep a host
 * alive.
 */
#include "assistance_process.h"

#include <chrono>
#include <csignal>
#include <mutex>

#include <poll.h>
#include <unistd.h>

#include <gio/gunixinputstream.h>

#include "assistance_program.h"
#include "base/random.h"

namespace mirl::assistance {
namespace {

// The runtime must not take options or native modules from the author's
// environment: the program runs exactly as installed.
constexpr const char* kRemovedVariables[] = {"BUN_OPTIONS", "NAPI_RS_NATIVE_LIBRARY_PATH", "NAPI_RS_FORCE_WASI",
                                             "NAPI_RS_WASI_FLAVOR"};
constexpr int kReadyStepMs = 100;

// A pipe to a program that died must fail the write, not end the host.
void ignore_sigpipe() {
  static std::once_flag once;
  // The signal disposition belongs to the whole process and launches run on worker threads, hence
  // the single guarded change. A handler the host installed itself is left in place.
  std::call_once(once, [] {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) ::signal(SIGPIPE, SIG_IGN);
  });
}

// The kill has to come first: the wait blocks until the process is gone, and a program that is
// still running might not end by itself.
void kill_and_reap(GSubprocess* process) {
  g_subprocess_force_exit(process);
  g_subprocess_wait(process, nullptr, nullptr);
}

using Clock = std::chrono::steady_clock;

// Waits for the ready line in steps, so an abandoned launch stops within one.
Outcome<std::uint16_t> wait_for_ready_line(GInputStream* output, int ready_ms, const std::atomic<bool>& abandoned) {
  using R = Outcome<std::uint16_t>;
  // The descriptor stays owned by the stream, so it must not be closed here. Reading it directly
  // allows a poll with a time limit.
  int fd = g_unix_input_stream_get_fd(G_UNIX_INPUT_STREAM(output));
  // One fixed deadline covers the whole line, so a program that sends it byte by byte gains no
  // extra time.
  const auto deadline = Clock::now() + std::chrono::milliseconds(ready_ms);
  ReadyLineReader reader;
  char buffer[2048];
  for (;;) {
    if (abandoned.load()) return R::fail("no request waits any more");
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return R::fail("no ready line in time");
    struct pollfd p {fd, POLLIN, 0};
    // With 250 ms allowed and no output, the waits last at most 100, 100 and about 50 ms, and the
    // flag is looked at before each.
    int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, kReadyStepMs)));
    if (ready < 0 && errno != EINTR) return R::fail("ready line unreadable");
    // A timeout or an interrupted poll goes back to the checks of the flag and the deadline.
    if (ready <= 0) continue;
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // A closed pipe also makes poll return above zero, so the end of the program shows up here as
    // a read of 0 bytes.
    if (n <= 0) return R::fail("the program ended before its ready line");
    switch (reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)))) {
      case ReadyLineReader::State::Complete: return R::ok(reader.port());
      case ReadyLineReader::State::Refused: return R::fail("malformed ready line");
      case ReadyLineReader::State::Waiting: break;
    }
  }
}

}  // namespace

// Everything that can fail without a process comes first, so those returns have nothing to clean
// up.
Outcome<Launched> launch_program(const LaunchPlace& place, int ready_ms, const std::atomic<bool>& abandoned) {
  using R = Outcome<Launched>;
  auto files = check_program_files(place.resources);
  if (!files) return R::fail(files.error);
  auto storage = prepare_storage_directory(place.data);
  if (!storage) return R::fail(storage.error);
  auto host_id = read_or_create_host_id(*storage.value);
  if (!host_id) return R::fail(host_id.error);
  auto capability = random_hex(32);
  if (!capability) return R::fail("no random capability");
  // Last look at the flag before a process exists; after the descriptor is written,
  // wait_for_ready_line takes over the checking.
  if (abandoned.load()) return R::fail("no request waits any more");

  // Has to happen before the descriptor is written, since the program may already have died by
  // then.
  ignore_sigpipe();
  g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_set_cwd(launcher, files.value->directory.c_str());
  for (const char* name : kRemovedVariables) g_subprocess_launcher_unsetenv(launcher, name);
  const char* argv[] = {files.value->runtime.c_str(), "--no-env-file", "--no-install", files.value->script.c_str(),
                        nullptr};
  g_autoptr(GError) error = nullptr;
  GRef<GSubprocess> process = GRef<GSubprocess>::adopt(g_subprocess_launcher_spawnv(launcher, argv, &error));
  if (!process) return R::fail("the runtime did not start");

  Launched launched;
  launched.process = process;
  // The getters only lend their streams, while spawnv gives its reference away; hence share here
  // and adopt above.
  launched.input = GRef<GOutputStream>::share(g_subprocess_get_stdin_pipe(process.get()));
  launched.output = GRef<GInputStream>::share(g_subprocess_get_stdout_pipe(process.get()));
  launched.capability = std::move(*capability);

  // Sent through the pipe, the capability appears in neither the arguments nor the environment. It
  // is read from `launched` because the local value was moved there.
  const std::string descriptor = launch_descriptor(launched.capability, *host_id.value, *storage.value);
  // The input stays open after the flush, because closing it would tell the program to end.
  if (!g_output_stream_write_all(launched.input.get(), descriptor.data(), descriptor.size(), nullptr, nullptr,
                                 nullptr) ||
      !g_output_stream_flush(launched.input.get(), nullptr, nullptr)) {
    kill_and_reap(process.get());
    return R::fail("the descriptor could not be written");
  }
  auto port = wait_for_ready_line(launched.output.get(), ready_ms, abandoned);
  if (!port) {
    kill_and_reap(process.get());
    return R::fail(port.error);
  }
  launched.port = *port.value;
  return R::ok(std::move(launched));
}

namespace {

// Shared by the end-of-process wait and the kill timer of a retired program.
struct Reaper {
  // Keeps the process object available to the timer after the ProgramHost is gone.
  GRef<GSubprocess> process;
  // 0 once the timer has fired or been removed.
  guint timer = 0;
};

}  // namespace

// watch and drain call weak_from_this, which is still empty inside the constructor, so they run
// only after the shared pointer exists.
std::shared_ptr<ProgramHost> ProgramHost::start(Launched launched, std::uint64_t generation,
                                                std::function<void()> ended) {
  std::shared_ptr<ProgramHost> host(new ProgramHost(std::move(launched), generation, std::move(ended)));
  host->watch();
  host->drain();
  return host;
}

ProgramHost::ProgramHost(Launched launched, std::uint64_t generation, std::function<void()> ended)
    : process_(std::move(launched.process)),
      input_(std::move(launched.input)),
      output_(std::move(launched.output)),
      base_("http://127.0.0.1:" + std::to_string(launched.port)),
      capability_(std::move(launched.capability)),
      generation_(generation),
      ended_(std::move(ended)),
      alive_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

ProgramHost::~ProgramHost() {
  // Makes the pending wait and read finish early. Their callbacks still run, free their weak
  // pointers and find no host to lock.
  g_cancellable_cancel(alive_.get());
  // The program ends by itself once its input closes, also when the host
  // exits before it could be retired.
  if (!retired_) g_output_stream_close(input_.get(), nullptr, nullptr);
}

void ProgramHost::watch() {
  auto* self = new std::weak_ptr<ProgramHost>(weak_from_this());
  g_subprocess_wait_async(
      process_.get(), alive_.get(),
      [](GObject*, GAsyncResult*, gpointer data) {
        std::unique_ptr<std::weak_ptr<ProgramHost>> weak(static_cast<std::weak_ptr<ProgramHost>*>(data));
        auto host = weak->lock();
        if (!host) return;
        // Cleared before `ended_` runs, so the callback already sees running() as false. The
        // locked `host` keeps the object alive even if the callback drops the last other
        // reference.
        host->running_ = false;
        if (!host->retired_ && host->ended_) host->ended_();
      },
      self);
}

void ProgramHost::drain() {
  // Whatever the program writes after its ready line is not read by anyone,
  // but must not fill the pipe and block it.
  auto* self = new std::weak_ptr<ProgramHost>(weak_from_this());
  g_input_stream_read_bytes_async(
      output_.get(), 4096, G_PRIORITY_LOW, alive_.get(),
      [](GObject* stream, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::weak_ptr<ProgramHost>> weak(static_cast<std::weak_ptr<ProgramHost>*>(data));
        g_autoptr(GBytes) bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, nullptr);
        auto host = weak->lock();
        // Each read that brought bytes starts the next one. An end of stream gives 0 bytes and an
        // error or cancellation gives null, and both stop the chain.
        if (host && bytes && g_bytes_get_size(bytes) > 0) host->drain();
      },
      self);
}

void ProgramHost::retire(int grace_ms) {
  running_ = false;
  if (retired_) return;
  // Set before the input closes, so the exit that follows is not reported through `ended_`. A
  // second call returns above and leaves the first grace period unchanged.
  retired_ = true;
  g_output_stream_close(input_.get(), nullptr, nullptr);

  // The timer and the wait each own a heap copy of this pointer and neither refers to the host, so
  // the grace period runs on if the host is destroyed.
  auto reaper = std::make_shared<Reaper>();
  reaper->process = process_;
  reaper->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(grace_ms),
      [](gpointer data) -> gboolean {
        auto* r = static_cast<std::shared_ptr<Reaper>*>(data);
        (*r)->timer = 0;
        // With a grace of 2000 ms, a program that ends after 300 ms has its timer removed by the
        // wait below; one still running at 2000 ms is killed here.
        g_subprocess_force_exit((*r)->process.get());
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Reaper>(reaper), [](gpointer data) { delete static_cast<std::shared_ptr<Reaper>*>(data); });
  // Not tied to `alive_`: the destructor's cancel would complete this wait early and remove the
  // kill timer while the program still runs.
  g_subprocess_wait_async(
      process_.get(), nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        std::unique_ptr<std::shared_ptr<Reaper>> r(static_cast<std::shared_ptr<Reaper>*>(data));
        // A timer that already fired is gone from the main loop, and removing its id again would
        // be an error.
        if ((*r)->timer) g_source_remove((*r)->timer);
        (*r)->timer = 0;
      },
      new std::shared_ptr<Reaper>(reaper));
}

}  // namespace mirl::assistance
