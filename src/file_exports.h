// The export transfer command. This host writes no exported file itself: it
// checks every request and refuses it, so the page keeps the download route.
#pragma once

#include <string_view>
#include <vector>

#include "app/command.h"

namespace mirl {

inline constexpr const char* kFileExportFailed = "MIRL_FILE_EXPORT_FAILED";
inline constexpr size_t kExportBodyLimit = 350000;
inline constexpr long long kExportMaxBytes = 134217728;

/// Whether a request would be a well-formed transfer step.
bool valid_export_request(std::string_view action, std::string_view body);

/// File names the page may propose for a saved file.
bool valid_export_file_name(std::string_view name);

/// A lower-case version-4 UUID.
bool valid_request_id(std::string_view id);

CommandSpec file_export_command();

}  // namespace mirl
