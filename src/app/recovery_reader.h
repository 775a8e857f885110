// Handing the installed standalone recovery reader to the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

/// The application's read-only resource folder: "<prefix>/share/mirl" when
/// the executable sits in "<prefix>/bin", otherwise the executable's folder.
std::string resource_folder();

/// Reads "<resources>/recovery/index.html" without following links and
/// answers its text only if size, digest and encoding are exactly as released.
std::optional<std::string> read_recovery_reader(const std::string& resources, size_t expected_bytes,
                                                std::string_view expected_sha256);

}  // namespace mirl
