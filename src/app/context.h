// The compiled-in configuration of the host.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mirl {

/// The one window's configuration.
struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "MIRL";
  int width = 1280;
  int height = 860;
  int min_width = 480;
  int min_height = 480;
};

/// The application context, built once at start-up from the values fixed
/// when the host was built.
struct AppContext {
  std::string product_name = "MIRL";
  std::string identifier = "app.mirl.writer";  // names the data and cache folders
  WindowConfig window;
  // Optional because start-up must refuse a context without one; the
  // rewritten policy replaces the configured one before any page is served.
  std::optional<std::string> policy;
  std::string icon = "/icon-512.png";
  std::string release_id;
  std::string gateway_origin;
  std::string website_url;
  std::string example_source_url;
  std::string assistance_authorization_host;  // the only host an authorization address may name
  std::size_t recovery_reader_bytes = 0;
  std::string recovery_reader_sha256;
};

/// Builds the configuration record from the values fixed at build time.
AppContext build_app_context();

}  // namespace mirl
