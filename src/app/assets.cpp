#include "app/assets.h"

#include <brotli/decode.h>

#include "app/policy.h"

namespace mirl {

extern const EmbeddedAsset kEmbeddedAssets[];
extern const size_t kEmbeddedAssetCount;

const EmbeddedAsset* find_asset(std::string_view path) {
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i)
    if (path == kEmbeddedAssets[i].path) return &kEmbeddedAssets[i];
  return nullptr;
}

std::string resolve_asset_path(std::string_view request_path,
                               const std::function<bool(std::string_view)>& exists) {
  std::string path(request_path.empty() ? "/" : request_path);
  if (path.back() == '/') path += "index.html";
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
    if (exists(candidate)) return candidate;
  return "/index.html";
}

std::string request_path_of(std::string_view uri) {
  auto cut = uri.find_first_of("?#");
  if (cut != std::string_view::npos) uri = uri.substr(0, cut);
  auto scheme = uri.find("://");
  if (scheme == std::string_view::npos) return "/";
  auto slash = uri.find('/', scheme + 3);
  return slash == std::string_view::npos ? "/" : std::string(uri.substr(slash));
}

std::string content_type_for(std::string_view path) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html;charset=utf-8"},     {".js", "text/javascript;charset=utf-8"},
      {".css", "text/css;charset=utf-8"},       {".woff2", "font/woff2"},
      {".svg", "image/svg+xml"},                {".png", "image/png"},
      {".webmanifest", "application/manifest+json"}, {".json", "application/json"},
      {".txt", "text/plain;charset=utf-8"},
  };
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    auto ext = path.substr(dot);
    for (const auto& t : kTypes)
      if (t.ext == ext) return std::string(t.type);
  }
  return "application/octet-stream";
}

std::optional<std::string> brotli_decompress(const unsigned char* data, size_t size) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  size_t avail_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  uint8_t buffer[65536];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t avail_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - avail_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::optional<ServedAsset> serve_asset(std::string_view request_path, const std::string& policy,
                                       const std::string& every_page_hashes) {
  std::string path = resolve_asset_path(request_path, [](std::string_view p) { return find_asset(p) != nullptr; });
  const EmbeddedAsset* asset = find_asset(path);
  if (!asset) return std::nullopt;
  auto body = brotli_decompress(asset->data, asset->size);
  if (!body) return std::nullopt;
  ServedAsset out;
  out.content_type = content_type_for(path);
  out.body = std::move(*body);
  bool html = out.content_type.rfind("text/html", 0) == 0;
  bool script = out.content_type.rfind("text/javascript", 0) == 0;
  // Pages carry their own inline-script hashes; scripts carry the policy too,
  // because a worker is governed by the policy of its own response.
  if (html || script) {
    std::string hashes = every_page_hashes;
    if (html && *asset->page_hashes) hashes += (hashes.empty() ? "" : " ") + std::string(asset->page_hashes);
    out.policy = policy_with_script_hashes(policy, hashes);
  }
  return out;
}

}  // namespace mirl
