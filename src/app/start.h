// Process start-up: the fixed sequence of checks before the event loop.
#pragma once

namespace mirl {

/// The whole start-up sequence; answers the process's exit status once the
/// event loop ends. A fatal stop ends the process with its message on
/// standard error.
int run_host(int argc, char** argv);

}  // namespace mirl
