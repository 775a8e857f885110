// The commands that belong to the window itself: fullscreen, the end of
// the close protocol, the two outside pages and the recovery reader.
#pragma once

#include <functional>
#include <vector>

#include "app/context.h"
#include "app/window.h"
#include "base/command.h"

namespace mirl {

/// `writing_fullscreen`, `finish_close`, `open_mirl_website`,
/// `open_example_source` and `mirl_recovery_reader`. `window` answers the
/// main window, or null before it exists and after it is gone.
std::vector<CommandSpec> window_commands(const AppContext& ctx, std::function<MainWindow*()> window);

}  // namespace mirl
