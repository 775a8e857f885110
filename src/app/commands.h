// The command table: every native command the page can invoke, in one place.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/context.h"
#include "app/window.h"
#include "base/command.h"
#include "assistance.h"
#include "copy_store.h"

namespace mirl {

/// The host-wide state objects the setup step registers; the commands
/// reach them from here.
struct HostState {
  std::shared_ptr<CopyStore> copy_store;  // null when the grants folder could not be prepared
  std::shared_ptr<assistance::Assistance> assistance;  // always there
};

/// What the commands act on.
struct CommandTargets {
  const AppContext& ctx;
  const HostState& state;
  std::function<MainWindow*()> window;  // null before the window exists
};

/// Every command of the host. A new command group is one more line here.
std::vector<CommandSpec> host_commands(const CommandTargets& targets);

}  // namespace mirl
