#include "app/window.h"

#include <memory>

#include "app/assets.h"
#include "app/test_timing.h"

namespace mirl {
namespace {

void set_icon(GtkWindow* window, const std::string& icon_path) {
  const EmbeddedAsset* icon = find_asset(icon_path);
  if (!icon) return;
  auto png = brotli_decompress(icon->data, icon->size);
  if (!png) return;
  g_autoptr(GBytes) bytes = g_bytes_new(png->data(), png->size());
  g_autoptr(GInputStream) in = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  if (!pixbuf) return;
  gtk_window_set_icon(window, pixbuf);
  gtk_window_set_default_icon(pixbuf);
}

// What a close-script answer needs: the window, unless it went meanwhile.
struct CloseScriptCall {
  MainWindow* window;
  GRef<GCancellable> alive;
};

void on_close_script_done(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<CloseScriptCall> call(static_cast<CloseScriptCall*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!error || g_cancellable_is_cancelled(call->alive.get())) return;
  // A page that cannot even run the close script (still loading, or broken)
  // holds no handler and nothing to save: the window closes at once rather
  // than staying open for good.
  (void)call->window->finish_close();
}

}  // namespace

MainWindow::MainWindow(const WindowConfig& config, const std::string& icon_path, WebKitWebView* view,
                       GtkApplication* app, std::function<void()> destroyed)
    : window_(GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL))),
      view_(view),
      destroyed_(std::move(destroyed)),
      alive_(GRef<GCancellable>::adopt(g_cancellable_new())) {
  // The application runs as long as its window does.
  if (app) gtk_window_set_application(window_, app);
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, config.width, config.height);
  GdkGeometry geometry{};
  geometry.min_width = config.min_width;
  geometry.min_height = config.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_widget_set_name(GTK_WIDGET(window_), config.label.c_str());

  delete_ = SignalConnection(window_, g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this));
  // The page's own window.close() is a close request like any other.
  view_close_ = SignalConnection(view_, g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this));
  state_ = SignalConnection(window_, g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this));
  destroy_ = SignalConnection(window_, g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this));

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  // The load first: it starts the web process, whose own start-up is the
  // longest step before the page runs; the icon and the window are made
  // meanwhile.
  webkit_web_view_load_uri(view_, ("app://localhost/" + config.page).c_str());
  timing_mark("load-started");
  set_icon(window_, icon_path);
  gtk_widget_show_all(GTK_WIDGET(window_));
}

MainWindow::~MainWindow() {
  g_cancellable_cancel(alive_.get());
  if (destroy_source_) g_source_remove(destroy_source_);
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->request_close();
  return TRUE;  // held back: only finish_close destroys the window
}

void MainWindow::on_view_close(WebKitWebView*, gpointer self) { static_cast<MainWindow*>(self)->request_close(); }

gboolean MainWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  // The window manager may change fullscreen on its own: the toggle follows it.
  static_cast<MainWindow*>(self)->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  return FALSE;
}

void MainWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->window_ = nullptr;
  window->view_ = nullptr;
  if (window->destroyed_) window->destroyed_();
}

gboolean MainWindow::on_idle_destroy(gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->destroy_source_ = 0;
  if (window->window_) gtk_widget_destroy(GTK_WIDGET(window->window_));
  return G_SOURCE_REMOVE;
}

void MainWindow::request_close() {
  if (!view_ || destroying_) return;
  webkit_web_view_evaluate_javascript(view_, kCloseScript, -1, nullptr, nullptr, alive_.get(), on_close_script_done,
                                      new CloseScriptCall{this, alive_});
}

Outcome<> MainWindow::toggle_fullscreen(bool leave) {
  if (!window_) return Outcome<>::fail("The main window is gone");
  bool target = leave ? false : !fullscreen_;
  if (target) gtk_window_fullscreen(window_);
  else gtk_window_unfullscreen(window_);
  return Outcome<>::done();
}

Outcome<> MainWindow::finish_close() {
  if (!window_ || destroying_) return Outcome<>::done();
  destroying_ = true;
  // Posted, not done here: the command answers before its page goes.
  destroy_source_ = g_idle_add(on_idle_destroy, this);
  if (destroy_source_ == 0) {
    destroying_ = false;
    return Outcome<>::fail("Unable to close the main window");
  }
  return Outcome<>::done();
}

bool MainWindow::open_in_browser(const std::string& url) const {
  g_autoptr(GError) error = nullptr;
  return gtk_show_uri_on_window(window_, url.c_str(), GDK_CURRENT_TIME, &error);
}

}  // namespace mirl
