// The host bridge: the page's `invoke(command, arguments)` reaches the
// command table through one script message handler.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <webkit2/webkit2.h>

#include "app/command.h"

namespace mirl {

/// Checks a call's argument record against a command's declared arguments.
/// Answers the failure text, or an empty string when the record fits.
std::string check_arguments(const CommandSpec& spec, const nlohmann::json& args);

class Bridge {
 public:
  explicit Bridge(std::vector<CommandSpec> commands);

  /// The per-run token only the top-frame bridge script knows.
  const std::string& token() const { return token_; }

  /// The script that defines the bridge object in the top frame.
  std::string script() const;

  /// Registers the handler on a webview's content manager.
  void attach(WebKitUserContentManager* manager, WebKitWebView* view, std::string label);

  /// Decodes and runs one call; `answer` receives the result (on the main thread).
  void dispatch(const std::string& message, const Caller& caller, Reply answer) const;

 private:
  std::map<std::string, CommandSpec> commands_;
  std::string token_;
};

}  // namespace mirl
