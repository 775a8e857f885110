/*
 * Builds the single list of commands for the bridge by moving each group's specs into one table.
 */
#include "app/commands.h"

#include "app/window_commands.h"
#include "copy_files.h"
#include "file_exports.h"

namespace mirl {
namespace {

void add(std::vector<CommandSpec>& table, std::vector<CommandSpec> group) {
  for (auto& spec : group) table.push_back(std::move(spec));
}

}  // namespace

std::vector<CommandSpec> host_commands(const CommandTargets& targets) {
  std::vector<CommandSpec> table;
  add(table, window_commands(targets.ctx, targets.window));
  table.push_back(file_export_command());
  // Looks the window up at each call, since it may not exist when the table is built; until then
  // the answer is null.
  add(table, copy_commands(targets.state.copy_store, [window = targets.window]() -> GtkWindow* {
        MainWindow* w = window();
        return w ? w->window() : nullptr;
      }));
  add(table, assistance::assistance_commands(targets.state.assistance));
  return table;
}

}  // namespace mirl
