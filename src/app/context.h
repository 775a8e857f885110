// The compiled-in configuration of the host.
#pragma once

#include <optional>
#include <string>

namespace mirl {

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "MIRL";
  int width = 1280;
  int height = 860;
  int min_width = 480;
  int min_height = 480;
};

struct AppContext {
  std::string product_name = "MIRL";
  std::string version = "0.1.0";
  std::string identifier = "app.mirl.writer";
  WindowConfig window;
  std::optional<std::string> policy;
  std::string capability = "close-main";
  std::string capability_permission = "core:window:allow-close";
  std::string icon = "/icon-512.png";
  std::string release_id;
  std::string gateway_origin;
  std::string website_url;
  std::string example_source_url;
  size_t recovery_reader_bytes = 0;
  std::string recovery_reader_sha256;
};

/// Builds the configuration record from the values fixed at build time.
AppContext build_app_context();

}  // namespace mirl
