/*
 * Starts the assistance program as a child process with pipes on its standard input and output,
 * and follows it to its end. start spawns it and writes a descriptor to its input; the output then
 * brings a ready line with a port, and finish_launch reports the port or nothing. Closing the
 * input asks the program to stop; retire adds a kill after a grace time, and reap collects the
 * process. The flags launching_, retired_ and output_ended_ let each of these transitions happen
 * once.
 */
#include "assistance_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "assistance_program.h"
#include "base/random.h"
#include "log.h"

extern char** environ;

namespace mirl::server {
namespace {

// Variables of the runtime that would change what the program runs or loads.
constexpr std::string_view kDroppedVariables[] = {"BUN_OPTIONS", "NAPI_RS_NATIVE_LIBRARY_PATH", "NAPI_RS_FORCE_WASI",
                                                  "NAPI_RS_WASI_FLAVOR", "MIRL_ASSISTANCE_RETURN_URL"};

// The equals sign must follow the name directly, so BUN_OPTIONS_X=1 stays. The size test keeps
// that index in range.
bool dropped(std::string_view entry) {
  for (auto name : kDroppedVariables)
    if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') return true;
  return false;
}

// Pipe ends the server keeps are close-on-exec; the child's are dup'ed onto 0 and 1.
bool make_pipe(int fds[2]) { return ::pipe2(fds, O_CLOEXEC) == 0; }

// Setting -1 makes a second close harmless; otherwise it could hit an unrelated descriptor that
// got the same number.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// A pipe may take only part of the text, so the rest is tried again, as is a write interrupted by
// a signal.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

AssistanceProgram::AssistanceProgram(asio::any_io_executor executor)
    : executor_(executor), output_(executor), timer_(executor) {}

// Closing the input is the request to stop. Then up to 20 checks, 100 ms apart, block the caller
// for about two seconds before the kill.
AssistanceProgram::~AssistanceProgram() {
  close_fd(input_fd_);
  if (pid_ <= 0) return;
  // The event loop is gone with us: the grace time is waited for here, then the program is killed.
  for (int i = 0; i < 20; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    ::usleep(100000);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

std::shared_ptr<AssistanceProgram> AssistanceProgram::launch(asio::any_io_executor executor,
                                                             const AssistanceLaunchPlan& plan, Ready ready,
                                                             Ended ended) {
  std::shared_ptr<AssistanceProgram> program(new AssistanceProgram(executor));
  program->ready_ = std::move(ready);
  program->ended_ = std::move(ended);
  if (!program->start(plan)) {
    // Posted, so that ready is not called before launch has returned the pointer. start can also
    // fail after spawning, and finish_launch then retires the child.
    asio::post(executor, [program] { program->finish_launch(std::nullopt); });
    return program;
  }
  program->timer_.expires_after(kReadyTimeout);
  program->timer_.async_wait([self = program](error_code ec) { self->on_ready_timeout(ec); });
  program->do_read();
  return program;
}

bool AssistanceProgram::start(const AssistanceLaunchPlan& plan) {
  auto refused = [](std::string_view why) {
    log_line("assistance program not started: " + std::string(why));
    return false;
  };
  auto files = assistance::check_program_files(plan.resources);
  if (!files) return refused(files.error);
  auto storage = assistance::prepare_storage_directory(plan.data);
  if (!storage) return refused(storage.error);
  auto host_id = assistance::read_or_create_host_id(*storage.value);
  if (!host_id) return refused(host_id.error);
  auto capability = random_hex(32);
  if (!capability) return refused("no random source");
  capability_ = *capability;
  const auto& program = *files.value;

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!dropped(*e)) env.emplace_back(*e);
  // An inherited value was dropped above, so the plan alone decides whether the child sees this
  // variable.
  if (!plan.return_url.empty()) env.push_back("MIRL_ASSISTANCE_RETURN_URL=" + plan.return_url);
  // These point into the strings of env, so env must not change from here until the spawn is done.
  std::vector<char*> envp;
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string a0 = program.runtime, a1 = "--no-env-file", a2 = "--no-install", a3 = program.script;
  char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};

  int in[2] = {-1, -1}, out[2] = {-1, -1};
  if (!make_pipe(in)) return false;
  if (!make_pipe(out)) {
    close_fd(in[0]);
    close_fd(in[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies on 0 and 1 lose the close-on-exec flag, while the original pipe ends vanish from
  // the child at exec.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, program.directory.c_str());
  pid_t pid = -1;
  int spawned = ::posix_spawn(&pid, program.runtime.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in[0]);
  // If the server kept this end open, reading the output would never report the end of the
  // program.
  close_fd(out[1]);
  if (spawned != 0) {
    close_fd(in[1]);
    close_fd(out[0]);
    // posix_spawn returns the error number itself and does not report it through errno.
    return refused(std::strerror(spawned));
  }
  pid_ = pid;
  input_fd_ = in[1];
  output_.assign(out[0]);
  // The input stays open for the program's whole life: its end is the signal to stop.
  return write_all(input_fd_, assistance::launch_descriptor(capability_, *host_id.value, *storage.value));
}

void AssistanceProgram::do_read() {
  output_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](error_code ec, std::size_t n) {
    self->on_read(ec, n);
  });
}

void AssistanceProgram::on_read(error_code ec, std::size_t n) {
  if (ec) return on_ended();
  if (launching_) {
    ready_bytes_.append(buffer_.data(), n);
    // A fresh reader gets all the bytes gathered so far, so a ready line split over two reads is
    // still parsed from its start.
    assistance::ReadyLineReader reader;
    auto state = reader.feed(ready_bytes_);
    if (state == assistance::ReadyLineReader::State::Refused) return finish_launch(std::nullopt);
    if (state == assistance::ReadyLineReader::State::Complete) finish_launch(reader.port());
  }
  // Later output means nothing; reading on is how the end of the program is heard.
  do_read();
}

void AssistanceProgram::on_ready_timeout(error_code ec) {
  if (ec || !launching_) return;
  finish_launch(std::nullopt);
}

void AssistanceProgram::finish_launch(std::optional<std::uint16_t> port) {
  // The ready line, the timeout and the end of the output compete here; the first one settles the
  // launch.
  if (!launching_) return;
  launching_ = false;
  timer_.cancel();
  if (port) {
    port_ = *port;
    running_ = true;
  } else {
    retire();
  }
  if (auto ready = std::move(ready_)) ready(port);
}

void AssistanceProgram::on_ended() {
  if (output_ended_) return;
  output_ended_ = true;
  // Taken before retire, which clears both running_ and ended_. The ended callback is for a
  // program that had become ready and was not retired; a failed launch is told through ready
  // alone.
  bool was_running = running_ && !retired_;
  auto ended = std::move(ended_);
  if (launching_) finish_launch(std::nullopt);
  // Its output closed: whatever is left of it is given the grace time, then killed.
  retire();
  reap();
  if (was_running && ended) ended();
}

void AssistanceProgram::retire() {
  if (retired_) return;
  retired_ = true;
  running_ = false;
  // A program stopped on purpose is not reported as ended.
  ended_ = nullptr;
  close_fd(input_fd_);
  // The timer also served the ready timeout; setting a new expiry cancels any wait still pending
  // on it.
  timer_.expires_after(kRetireGrace);
  timer_.async_wait([self = shared_from_this()](error_code ec) {
    // reap sets pid_ to -1 after collecting, which keeps the kill from reaching a later process
    // with the same number.
    if (ec || self->pid_ <= 0) return;
    ::kill(self->pid_, SIGKILL);
    self->reap();
  });
}

// Collects the ended process; one that has not ended yet is looked at again shortly.
void AssistanceProgram::reap() {
  if (pid_ <= 0) return;
  int status = 0;
  pid_t got = ::waitpid(pid_, &status, WNOHANG);
  // ECHILD means there is no such child left to wait for, so it counts as collected.
  if (got == pid_ || (got < 0 && errno == ECHILD)) {
    pid_ = -1;
    error_code ignored;
    output_.close(ignored);
    return;
  }
  // The handler holds the timer as well as the program, since otherwise the timer would be
  // destroyed on return and the wait cancelled.
  auto poll = std::make_shared<asio::steady_timer>(executor_, std::chrono::milliseconds(100));
  poll->async_wait([self = shared_from_this(), poll](error_code) { self->reap(); });
}

}  // namespace mirl::server
