#include "app/commands.h"

#include "app/window_commands.h"
#include "copy_files.h"
#include "file_exports.h"

namespace mirl {
namespace {

// Writing assistance is not offered by this build yet: its commands exist so
// the page gets the code it knows rather than a missing command.
std::vector<CommandSpec> assistance_unavailable() {
  auto unavailable = [](const Caller&, const nlohmann::json&, Reply r) {
    r(CommandResult::error("MIRL_ASSISTANCE_HOST_UNAVAILABLE"));
  };
  return {
      {"assistance_request", {{"requestId", ArgType::String}, {"action", ArgType::String}}, unavailable},
      {"assistance_cancel", {{"requestId", ArgType::String}}, unavailable},
      {"assistance_open_authorization", {{"requestId", ArgType::String}}, unavailable},
  };
}

void add(std::vector<CommandSpec>& table, std::vector<CommandSpec> group) {
  for (auto& spec : group) table.push_back(std::move(spec));
}

}  // namespace

std::vector<CommandSpec> host_commands(const CommandTargets& targets) {
  std::vector<CommandSpec> table;
  add(table, window_commands(targets.ctx, targets.window));
  table.push_back(file_export_command());
  add(table, copy_commands(targets.state.copy_store, [window = targets.window]() -> GtkWindow* {
        MainWindow* w = window();
        return w ? w->window() : nullptr;
      }));
  add(table, assistance_unavailable());
  return table;
}

}  // namespace mirl
