// The copy commands: choosing a copy folder, testing and forgetting its
// grant, cancelling and running the verified write of one copy file.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include "base/command.h"
#include "copy_store.h"

namespace mirl {

/// `copy_choose`, `copy_permission`, `copy_forget`, `copy_cancel` and
/// `copy_write`. With no store every one of them answers
/// "MIRL_COPY_PERMISSION". `parent_window` is asked on the main thread for
/// the window the folder picker belongs to.
std::vector<CommandSpec> copy_commands(std::shared_ptr<CopyStore> store,
                                       std::function<GtkWindow*()> parent_window);

}  // namespace mirl
