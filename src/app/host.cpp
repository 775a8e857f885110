#include "app/host.h"

#include <cstdio>
#include <cstdlib>

#include "app/policy.h"
#include "app/recovery_reader.h"
#include "app/test_timing.h"
#include "app/webview.h"
#include "base/random.h"
#include "copy_store.h"

namespace mirl {
namespace {

// The authorization page of the provider opens in the author's browser.
bool open_authorization(MainWindow* window, const std::string& url) {
#ifdef MIRL_TEST_BUILD
  // End-to-end tests have no browser to sign in with: the test build may
  // hand the address to the test instead, which plays the browser's part.
  if (const char* log = std::getenv("MIRL_TEST_OPENED_ADDRESSES")) {
    std::FILE* f = std::fopen(log, "a");
    if (!f) return false;
    bool written = std::fprintf(f, "%s\n", url.c_str()) > 0;
    return std::fclose(f) == 0 && written;
  }
#endif
  return window && window->open_in_browser(url);
}

}  // namespace

Host::Host(AppContext ctx, std::string relay_binding, HostOptions options, ProfileFolders folders,
           std::future<PageKey> page_key, std::function<void()> ended)
    : ctx_(std::move(ctx)),
      relay_binding_(std::move(relay_binding)),
      options_(options),
      folders_(std::move(folders)),
      page_key_(std::move(page_key)),
      ended_(std::move(ended)) {}

Host::~Host() = default;

Outcome<> Host::setup(GtkApplication* app) {
  // 1. The copy store. Failing only turns native copies off for this run.
  state_.copy_store = prepare_copy_store(folders_.data);

  // 2. The assistance state; its program is launched on the page's first call.
  state_.assistance = std::make_shared<assistance::Assistance>(assistance::Config{
      {resource_folder(), folders_.data},
      ctx_.assistance_authorization_host,
      [this](const std::string& url) { return open_authorization(window_.get(), url); },
      {},
      {}});

  // 3. The page globals: what this host offers, fixed before any page script runs.
  const std::string globals =
      policy_script(ctx_.release_id, relay_binding_, "desktop", state_.copy_store != nullptr, false);

  // 4. The webview, while the keyring answers.
  WebKitWebView* view = create_web_view(
      {folders_.data, folders_.cache, *ctx_.policy, {globals}, options_.automation, relay_binding_});

  timing_mark("webview-created");
  // 5. The bridge, with every command, this run's secrets and the device
  //    secret the page's local keys are wrapped under; then the one window.
  auto token = random_hex(32);
  auto nonce = random_hex(16);
  if (!token || !nonce) return Outcome<>::fail("the random source gave no bridge token");
  bridge_ = std::make_unique<Bridge>(host_commands({ctx_, state_, [this] { return window_.get(); }}),
                                     std::move(*token), std::move(*nonce), page_key_.get());
  timing_mark("device-key");
  bridge_->attach(view, ctx_.window.label);
  timing_mark("bridge-attached");
  window_ = std::make_unique<MainWindow>(ctx_.window, ctx_.icon, view, app, ended_);
  if (!window_->window()) return Outcome<>::fail("the main window could not be created");

  timing_mark("window-shown");
  watch_page_timing(view);
  return Outcome<>::done();
}

void Host::present() {
  if (window_ && window_->window()) gtk_window_present(window_->window());
}

}  // namespace mirl
