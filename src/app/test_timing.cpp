#ifdef MIRL_TEST_BUILD

#include "app/test_timing.h"

#include <cstdio>

#include "copy_write.h"
#include <string>

namespace mirl {
namespace {

bool timing_enabled() { return g_getenv("MIRL_TEST_TIMING") != nullptr; }

void print_timing(const char* milestone, double epoch_ms) {
  std::printf("mirl-timing %s %.1f\n", milestone, epoch_ms);
  std::fflush(stdout);
}

double now_ms() { return static_cast<double>(g_get_real_time()) / 1000.0; }

void on_probe_answered(GObject* source, GAsyncResult* result, gpointer milestone) {
  g_autoptr(JSCValue) value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  if (value) print_timing(static_cast<const char*>(milestone), jsc_value_to_double(value));
}

// Prints `milestone` with the epoch time the page reports once `probe` (a
// function body answering a time or null) first answers a time. `milestone`
// must be a literal: it outlives the view.
void timing_when(WebKitWebView* view, const char* milestone, const std::string& probe) {
  const std::string script = "return await new Promise((done) => { const look = () => { const t = (() => { " + probe +
                             " })(); if (t !== null) done(t); else setTimeout(look, 5); }; look(); });";
  webkit_web_view_call_async_javascript_function(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                 on_probe_answered, const_cast<char*>(milestone));
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  print_timing("page-committed", now_ms());
  timing_when(view, "module-running",
              "const m = performance.getEntriesByName('mirl:module')[0];"
              " return m ? performance.timeOrigin + m.startTime : null;");
  // The workspace drawn with a scene open in its editor.
  timing_when(view, "workspace-drawn",
              "return document.querySelector('.atelier .cm-content')"
              " ? performance.timeOrigin + performance.now() : null;");
}

}  // namespace

void timing_mark(const char* milestone) {
  if (timing_enabled()) print_timing(milestone, now_ms());
}

void watch_page_timing(WebKitWebView* view) {
  if (!timing_enabled()) return;
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  // The host's part of an automatic copy: from the decoded bytes to the slot file replaced and
  // read back, on the write's own thread.
  set_copy_write_hook_for_test([](CopyWriteStage stage) {
    if (stage == CopyWriteStage::Decoded) print_timing("copy-decoded", now_ms());
    if (stage == CopyWriteStage::Replaced) print_timing("copy-replaced", now_ms());
  });
}

}  // namespace mirl

#endif
