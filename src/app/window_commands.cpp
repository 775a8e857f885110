/*
 * Builds the table of window commands, each a closure that checks the caller, does its work at
 * once and replies before it returns. The closures copy what they need out of the context, so they
 * don't depend on its lifetime. The window is looked up anew at each call, because it can be
 * destroyed between two commands.
 */
#include "app/window_commands.h"

#include "app/recovery_reader.h"

namespace mirl {
namespace {

using nlohmann::json;

CommandResult answer(const Outcome<>& done) {
  return done ? CommandResult::null() : CommandResult::error(done.error);
}

// Only https addresses built into the host are ever handed to the desktop.
CommandResult open_address(const Caller& caller, MainWindow* window, const std::string& url, const char* error_code) {
  if (!is_main_label(caller) || url.rfind("https://", 0) != 0) return CommandResult::error(error_code);
  bool opened = window ? window->open_in_browser(url) : false;
  return opened ? CommandResult::null() : CommandResult::error(error_code);
}

}  // namespace

std::vector<CommandSpec> window_commands(const AppContext& ctx, std::function<MainWindow*()> window) {
  auto gone = [] { return CommandResult::error("The main window is gone"); };
  return {
      {"writing_fullscreen", {{"leave", ArgType::Boolean}},
       [window, gone](const Caller& c, const json& a, Reply r) {
         // A caller other than the main window gets a plain null here and nothing changes; the
         // commands below that open addresses answer it with an error instead.
         if (!is_main_label(c)) return r(CommandResult::null());
         MainWindow* w = window();
         r(w ? answer(w->toggle_fullscreen(a["leave"].get<bool>())) : gone());
       }},
      {"finish_close", {},
       [window](const Caller& c, const json&, Reply r) {
         if (!is_main_label(c)) return r(CommandResult::null());
         MainWindow* w = window();
         // A window that is already gone counts as closed, so this answers success where
         // fullscreen reports an error.
         r(w ? answer(w->finish_close()) : CommandResult::null());
       }},
      {"open_mirl_website", {},
       [window, url = ctx.website_url](const Caller& c, const json&, Reply r) {
         r(open_address(c, window(), url, "MIRL_WEBSITE_UNAVAILABLE"));
       }},
      {"open_example_source", {},
       [window, url = ctx.example_source_url](const Caller& c, const json&, Reply r) {
         r(open_address(c, window(), url, "MIRL_EXAMPLE_SOURCE_UNAVAILABLE"));
       }},
      {"mirl_recovery_reader", {},
       [bytes = ctx.recovery_reader_bytes, sha256 = ctx.recovery_reader_sha256](const Caller& c, const json&, Reply r) {
         constexpr const char* kUnavailable = "MIRL_RECOVERY_READER_UNAVAILABLE";
         if (!is_main_label(c)) return r(CommandResult::error(kUnavailable));
         auto text = read_recovery_reader(resource_folder(), bytes, sha256);
         r(text ? CommandResult::value(*text) : CommandResult::error(kUnavailable));
       }},
  };
}

}  // namespace mirl
