/*
 * Serves the front end embedded in the program: a request path is resolved to an asset, its Brotli
 * data is unpacked, and the content type and page policy are added. request_path_of comes before
 * this, turning a full URI into the path that serve_asset expects. The asset and content-type
 * tables are constant, so lookups share no changing state and each call unpacks its own copy.
 */
#include "app/assets.h"

#include <memory>

#include <brotli/decode.h>

#include "app/policy.h"

namespace mirl {

// Generated with the embedded assets.
extern const EmbeddedAsset kEmbeddedAssets[];
extern const size_t kEmbeddedAssetCount;
extern const ContentType kContentTypes[];
extern const size_t kContentTypeCount;
extern const char kFallbackContentType[];

// A linear search over the table. The pointer refers to the table entry itself, so callers neither
// free nor outlive it.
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
  // Returned without asking `exists`, so the caller still has to handle a missing start page.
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
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // The dot has to come after the last slash: in "/v1.2/readme" it belongs to a directory, so the
  // fallback type applies.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    auto ext = path.substr(dot);
    for (size_t i = 0; i < kContentTypeCount; ++i)
      if (ext == kContentTypes[i].extension) return kContentTypes[i].type;
  }
  return kFallbackContentType;
}

std::optional<std::string> brotli_decompress(const unsigned char* data, size_t size) {
  std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  size_t avail_in = size;
  const uint8_t* next_in = data;
  // Set by hand so that the loop runs at least once. All input is supplied at once, so a decoder
  // that asks for more input has met truncated data; that ends the loop and counts as failure
  // below.
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  uint8_t buffer[65536];
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    size_t avail_out = sizeof buffer;
    uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // `avail_out` is what the decoder left free, so the difference is what this round produced, at
    // most 64 KiB.
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - avail_out);
  }
  // Input left over after a complete stream is refused as well, so the data must be exactly one
  // stream.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::optional<ServedAsset> serve_asset(std::string_view request_path, const std::string& policy) {
  // The result may still be the unchecked "/index.html", hence the second lookup and its null
  // test.
  std::string path = resolve_asset_path(request_path, [](std::string_view p) { return find_asset(p) != nullptr; });
  const EmbeddedAsset* asset = find_asset(path);
  if (!asset) return std::nullopt;
  // WebKit does not decode Content-Encoding on scheme responses: the host serves plain bytes.
  auto body = brotli_decompress(asset->data, asset->size);
  if (!body) return std::nullopt;
  ServedAsset out;
  // Taken from the resolved path, so "/about" answered by "/about.html" gets the type of the page
  // and not that of a name without extension.
  out.content_type = content_type_for(path);
  out.body = std::move(*body);
  // Page hashes come ready with the asset, so the unpacked body is not searched for scripts here.
  // Other types leave `policy` unset.
  bool html = out.content_type.rfind("text/html", 0) == 0;
  bool script = out.content_type.rfind("text/javascript", 0) == 0;
  // Pages carry their own inline-script hashes; scripts carry the policy too,
  // because a worker is governed by the policy of its own response.
  if (html) out.policy = policy_with_script_hashes(policy, asset->page_hashes);
  else if (script) out.policy = policy;
  return out;
}

}  // namespace mirl
