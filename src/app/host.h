// The running desktop host: its one window, the webview and the commands
// that act on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/bridge.h"
#include "app/context.h"

namespace mirl {

/// The script run in the page when the window is asked to close.
inline constexpr const char* kCloseScript =
    "if (globalThis.__MIRL_CLOSE_HANDLER_READY__) { globalThis.dispatchEvent(new Event('MIRL_NATIVE_CLOSE')); }"
    " else { globalThis.__MIRL_HOST__.invoke('finish_close'); }";

struct HostOptions {
  bool automation = false;  // test build under WebDriver only
};

class Host {
 public:
  Host(AppContext ctx, std::string relay_binding, HostOptions options);
  ~Host();

  /// The setup step: copy store, assistance state, policy script, window.
  /// Answers an error text, or an empty string on success.
  std::string setup();

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Window commands.
  CommandResult writing_fullscreen(const Caller& caller, bool leave);
  CommandResult finish_close(const Caller& caller);
  CommandResult open_address(const Caller& caller, const std::string& url, const char* error_code);
  CommandResult recovery_reader(const Caller& caller) const;

  /// Holds back a close request and asks the page to finish (or closes a
  /// page that is not ready).
  void request_close();

 private:
  std::vector<CommandSpec> command_table();
  void create_window();

  AppContext ctx_;
  std::string relay_binding_;
  HostOptions options_;
  std::unique_ptr<Bridge> bridge_;
  bool copies_ready_ = false;
  std::shared_ptr<void> copy_store_;
  WebKitWebContext* web_context_ = nullptr;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool fullscreen_ = false;
  bool destroying_ = false;
};

/// The whole start-up sequence; answers the process's exit status.
int run_host(int argc, char** argv);

}  // namespace mirl
