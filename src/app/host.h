// The running desktop host: the state objects, the bridge and the one
// window, built by the setup step.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>

#include <gtk/gtk.h>

#include "app/bridge.h"
#include "app/commands.h"
#include "app/context.h"
#include "app/profile.h"
#include "app/window.h"
#include "base/outcome.h"

namespace mirl {

/// Start-up choices of the test build; the shipped program takes none.
struct HostOptions {
  bool automation = false;  // test build under WebDriver only
};

/// Owns everything that lives from the setup step to the end of the run.
class Host {
 public:
  /// `ended` runs once the main window is gone; `page_key` is the device
  /// secret being looked up meanwhile (the keyring answers while the webview
  /// is built).
  Host(AppContext ctx, std::string relay_binding, HostOptions options, ProfileFolders folders,
       std::future<PageKey> page_key, std::function<void()> ended);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  /// The setup step, run once before any window exists; fails only when the
  /// window cannot be built. The window belongs to `app`.
  Outcome<> setup(GtkApplication* app);

  /// Brings the window to the front (a second launch asked for it).
  void present();

 private:
  AppContext ctx_;
  std::string relay_binding_;
  HostOptions options_;
  ProfileFolders folders_;
  std::future<PageKey> page_key_;
  std::function<void()> ended_;
  HostState state_;
  std::unique_ptr<Bridge> bridge_;
  // Declared last so it goes first: its view's handlers reach the bridge and the state.
  std::unique_ptr<MainWindow> window_;
};

}  // namespace mirl
