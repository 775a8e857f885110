// One launched assistance program: starting it with its launch descriptor,
// waiting for its ready line, watching it, and retiring it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gio/gio.h>

#include "base/gobject.h"
#include "base/outcome.h"

namespace mirl::assistance {

/// Where the program is installed and where it keeps its data.
struct LaunchPlace {
  std::string resources;  // the application's resource folder
  std::string data;       // the host's data folder
};

/// A program that wrote its ready line, as the launch worker hands it over.
struct Launched {
  GRef<GSubprocess> process;
  GRef<GOutputStream> input;  // kept open for the program's whole life
  GRef<GInputStream> output;
  std::uint16_t port = 0;
  std::string capability;
};

/// The blocking part of a launch, for a worker thread: checks the files,
/// prepares the storage folder and host id, draws the capability, starts the
/// runtime, writes the descriptor and waits up to `ready_ms` for the ready
/// line, in steps of 100 ms, while `abandoned` stays false. A program that
/// fails any of this is killed; the error says which step failed.
Outcome<Launched> launch_program(const LaunchPlace& place, int ready_ms, const std::atomic<bool>& abandoned);

/// A running program, used from the main context only.
class ProgramHost : public std::enable_shared_from_this<ProgramHost> {
 public:
  /// Takes over `launched`; `ended` runs once, on the main context, when
  /// the process ends by itself.
  static std::shared_ptr<ProgramHost> start(Launched launched, std::uint64_t generation, std::function<void()> ended);
  ~ProgramHost();
  ProgramHost(const ProgramHost&) = delete;
  ProgramHost& operator=(const ProgramHost&) = delete;

  /// "http://127.0.0.1:" + port.
  const std::string& base() const { return base_; }
  const std::string& capability() const { return capability_; }
  std::uint64_t generation() const { return generation_; }
  /// False once the process ended or the host was retired.
  bool running() const { return running_; }

  /// Stops using the program: closes its input, gives it `grace_ms` to end,
  /// then kills it. Safe to call more than once.
  void retire(int grace_ms);

 private:
  ProgramHost(Launched launched, std::uint64_t generation, std::function<void()> ended);
  void watch();
  void drain();

  GRef<GSubprocess> process_;
  GRef<GOutputStream> input_;
  GRef<GInputStream> output_;
  std::string base_;
  std::string capability_;
  std::uint64_t generation_;
  std::function<void()> ended_;
  bool running_ = true;
  bool retired_ = false;
  // Cancelled when this object goes, so no watcher callback reaches it after.
  GRef<GCancellable> alive_;
};

}  // namespace mirl::assistance
