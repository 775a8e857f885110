// The contract between the host bridge and the native commands: every
// subsystem that answers the page implements its commands against it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/origin.h"

namespace mirl {

/// Who sent a command: the webview's label, its current address, and the
/// address of the frame the call came from as the bridge itself read it.
struct Caller {
  std::string label;
  std::string uri;
  std::string frame;
};

/// A command's answer on the wire: the JSON text of its result, or its
/// error string.
struct CommandResult {
  bool ok = true;
  std::string text;  // JSON text when ok, the plain error string otherwise

  static CommandResult value(const nlohmann::json& v) { return {true, v.dump()}; }
  static CommandResult null() { return {true, "null"}; }
  static CommandResult error(std::string code) { return {false, std::move(code)}; }
};

/// Called exactly once per command, from any thread; the bridge hands the
/// answer back to the page on the main thread.
using Reply = std::function<void(CommandResult)>;

/// JSON types the bridge checks before a command runs.
enum class ArgType { Boolean, String, Integer };

/// One declared argument of a command; an optional one is type-checked
/// only when the record holds it.
struct ArgSpec {
  const char* name;
  ArgType type;
  bool optional = false;
};

/// A command runs on the main thread; asynchronous ones move their work
/// elsewhere and reply later. `args` holds exactly the checked arguments
/// (optional ones only when given).
using Handler = std::function<void(const Caller&, const nlohmann::json& args, Reply)>;

/// A command as the bridge knows it: name, declared arguments, handler.
struct CommandSpec {
  std::string name;
  std::vector<ArgSpec> args;
  Handler handler;
};

/// Label check: the caller is the webview labelled "main".
inline bool is_main_label(const Caller& c) { return c.label == "main"; }

/// Main-page check: label "main", and both the webview and the calling frame
/// on the application origin.
inline bool is_main_page(const Caller& c) {
  return is_main_label(c) && is_application_address(c.uri) && is_application_address(c.frame);
}

}  // namespace mirl
