// The export transfer command. This host writes no exported file itself: it
// checks every request and refuses it, so the page keeps the download route.
#pragma once

#include <string_view>
#include <vector>

#include "base/command.h"

namespace mirl {

/// The one error the command answers.
inline constexpr const char* kFileExportFailed = "MIRL_FILE_EXPORT_FAILED";
/// Longest `body` text read: a full 256 KiB chunk in Base64 plus the record's keys.
inline constexpr size_t kExportBodyLimit = 350000;
/// Largest file a transfer may announce.
inline constexpr long long kExportMaxBytes = 134217728;

/// Whether a request would be a well-formed transfer step.
bool valid_export_request(std::string_view action, std::string_view body);

/// File names the page may propose for a saved file.
bool valid_export_file_name(std::string_view name);

/// `file_export_request`: every request is checked, then refused.
CommandSpec file_export_command();

}  // namespace mirl
