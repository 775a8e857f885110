// Blocking work of the commands: run as a GTask on GIO's worker pool, its
// answer handed back on the main context of the thread that started it.
#pragma once

#include <functional>
#include <string>

#include <gio/gio.h>

#include "base/command.h"

namespace mirl {

/// A piece of file work; it polls `cancellable` where it can stop.
using BlockingJob = std::function<CommandResult(GCancellable* cancellable)>;

/// Runs `job` off the main thread and calls `reply` with its result on the
/// starting thread's main context. A job that throws answers `on_throw`.
/// `cancellable` is the request's own (null when nothing can cancel it); the
/// job decides what a cancellation answers, so a result is never replaced by
/// a generic cancellation error.
void run_blocking(BlockingJob job, Reply reply, GCancellable* cancellable, std::string on_throw);

}  // namespace mirl
