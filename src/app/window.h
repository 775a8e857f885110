// The main window: its look, fullscreen, and the close protocol that lets
// the page finish saving before the window goes.
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/context.h"
#include "base/gobject.h"
#include "base/outcome.h"

namespace mirl {

/// The script run in the page when the window is asked to close.
inline constexpr const char* kCloseScript =
    "if (globalThis.__MIRL_CLOSE_HANDLER_READY__) { globalThis.dispatchEvent(new Event('MIRL_NATIVE_CLOSE')); }"
    " else { globalThis.__MIRL_HOST__.invoke('finish_close'); }";

/// The one window with its webview. Every close request is held back and
/// handed to the page; only finish_close destroys the window.
class MainWindow {
 public:
  /// Builds the window of `app` from `config` around `view`, shows it and
  /// loads the page. `destroyed` runs once the window is gone.
  MainWindow(const WindowConfig& config, const std::string& icon_path, WebKitWebView* view, GtkApplication* app,
             std::function<void()> destroyed);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  /// Null once the window is destroyed.
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  /// Leaves fullscreen when `leave`, otherwise toggles it.
  Outcome<> toggle_fullscreen(bool leave);
  /// Destroys the window from the event loop, without a new close request.
  Outcome<> finish_close();
  /// Holds back a close request and asks the page to finish (or closes a
  /// page that cannot run the close script).
  void request_close();
  /// Asks the desktop to open `url` in the default browser.
  bool open_in_browser(const std::string& url) const;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_idle_destroy(gpointer self);

  GtkWindow* window_ = nullptr;   // owned by GTK's list of toplevels
  WebKitWebView* view_ = nullptr; // owned by the window
  std::function<void()> destroyed_;
  bool fullscreen_ = false;
  bool destroying_ = false;
  guint destroy_source_ = 0;
  // Cancelled when this object goes, so a late close-script answer never
  // reaches it.
  GRef<GCancellable> alive_;
  SignalConnection delete_, view_close_, state_, destroy_;
};

}  // namespace mirl
