// The host bridge: the page's `invoke(command, arguments)` reaches the
// command table through one script message handler that only the bridge's
// own script world can see.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <webkit2/webkit2.h>

#include "base/command.h"
#include "base/gobject.h"

namespace mirl {

/// Checks a call's argument record against a command's declared arguments.
/// Answers the failure text, or an empty string when the record fits.
std::string check_arguments(const CommandSpec& spec, const nlohmann::json& args);

/// What the page is told about the key that protects its local keys: the
/// name of the protection in force and, when there is one, the device secret
/// (43 base64url characters) that only the bridge world ever holds.
struct PageKey {
  std::string protection;
  std::string secret;
};

/// Decodes, authenticates and dispatches the page's calls.
class Bridge {
 public:
  /// `token` and `nonce` are this run's secrets: only the bridge's own
  /// top-frame scripts know them.
  Bridge(std::vector<CommandSpec> commands, std::string token, std::string nonce, PageKey key);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  /// Adds the bridge's top-frame scripts to `view` and answers its calls
  /// (its label is `label`) from now on, until this bridge goes.
  void attach(WebKitWebView* view, std::string label);

  /// Decodes and runs one call; `answer` receives the result on the main
  /// thread. `caller` names the webview; the frame comes from the message.
  void dispatch(std::string_view message, Caller caller, Reply answer) const;

  /// The page half of the bridge as it is injected (the main world).
  std::string page_script() const;
  /// The bridge world half as it is injected (holds the token and secret).
  std::string world_script() const;

 private:
  std::map<std::string, CommandSpec, std::less<>> commands_;
  std::string token_;
  std::string nonce_;
  PageKey key_;
  SignalConnection messages_;
};

}  // namespace mirl
