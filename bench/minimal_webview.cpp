// The smallest WebKitGTK window that runs a page module: the baseline the
// host's start-up and memory are measured against.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

static double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

int main(int argc, char** argv) {
  std::printf("mirl-timing main %.1f\n", now_ms());
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  gtk_window_set_title(GTK_WINDOW(window), "MIRL");
  WebKitWebView* view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent e, gpointer) {
                     // The signal fires at several stages of a load. The script has to wait for
                     // the commit, because before it the view does not yet hold the new page.
                     if (e != WEBKIT_LOAD_COMMITTED) return;
                     // Looks for the module's mark every 5 ms, since the module may not have run
                     // yet. The promise resolves with timeOrigin plus startTime, which is epoch
                     // milliseconds like now_ms.
                     webkit_web_view_call_async_javascript_function(
                         v,
                         "return await new Promise((done) => { const look = () => {"
                         " const m = performance.getEntriesByName('mirl:module')[0];"
                         " if (m) done(performance.timeOrigin + m.startTime); else setTimeout(look, 5); }; look(); });",
                         -1, nullptr, nullptr, nullptr, nullptr,
                         [](GObject* src, GAsyncResult* res, gpointer) {
                           JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(src), res, nullptr);
                           std::printf("mirl-timing page-committed %.1f\n", now_ms());
                           // A failed call yields a null value, and then this line is left out.
                           if (value) std::printf("mirl-timing module-running %.1f\n", jsc_value_to_double(value));
                           std::fflush(stdout);
                         },
                         nullptr);
                   }),
                   nullptr);
  // Loading starts after the handler is connected, so the commit cannot be missed.
  webkit_web_view_load_html(view,
                            "<!doctype html><p>Ouverture</p><script type=module>performance.mark('mirl:module')</script>",
                            "http://localhost/");
  gtk_widget_show_all(window);
  std::printf("mirl-timing window-shown %.1f\n", now_ms());
  std::fflush(stdout);
  gtk_main();
  return 0;
}
