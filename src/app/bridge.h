// The host bridge: the page's `invoke(command, arguments)` reaches the
// command table through one script message handler.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "base/command.h"
#include "base/gobject.h"

namespace mirl {

/// Checks a call's argument record against a command's declared arguments.
/// Answers the failure text, or an empty string when the record fits.
std::string check_arguments(const CommandSpec& spec, const nlohmann::json& args);

/// Decodes, authenticates and dispatches the page's calls.
class Bridge {
 public:
  /// `token` is this run's secret: only the top-frame bridge script knows it.
  Bridge(std::vector<CommandSpec> commands, std::string token);
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  /// The script that defines the bridge object in the top frame.
  std::string script() const;

  /// Answers the calls of `view` (whose label is `label`) from now on, until
  /// this bridge goes.
  void attach(WebKitWebView* view, std::string label);

  /// Decodes and runs one call; `answer` receives the result on the main thread.
  void dispatch(const std::string& message, const Caller& caller, Reply answer) const;

 private:
  std::map<std::string, CommandSpec> commands_;
  std::string token_;
  SignalConnection messages_;
};

}  // namespace mirl
