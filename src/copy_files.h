// The copy commands: choosing a copy folder, testing and forgetting its
// grant, and the verified write of one copy file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtk/gtk.h>

#include "app/command.h"
#include "copy_store.h"

namespace mirl {

/// Smallest and largest copy accepted, in bytes.
inline constexpr std::size_t kMinCopyBytes = 40;
inline constexpr std::size_t kMaxCopyBytes = 33554432;
/// Longest base64url text that can encode kMaxCopyBytes.
inline constexpr std::size_t kMaxCopyTextChars = 44739244;
/// A folder with this many entries or more is not accepted for copies.
inline constexpr std::size_t kMaxCopyFolderEntries = 1024;
/// The work archive signature every copy begins with.
inline constexpr std::string_view kCopySignature{"MIRLPK2\n", 8};

/// `copy_choose`, `copy_permission`, `copy_forget`, `copy_cancel` and
/// `copy_write`. With no store every one of them answers
/// "MIRL_COPY_PERMISSION". `parent_window` is asked on the main thread for
/// the window the folder picker belongs to.
std::vector<CommandSpec> copy_commands(std::shared_ptr<CopyStore> store,
                                       std::function<GtkWindow*()> parent_window);

/// A request id: 36 characters, "-" at 8, 13, 18 and 23, hexadecimal
/// digits of either case elsewhere.
bool is_copy_request_id(std::string_view text);

/// Strict unpadded base64url: no "=", no other alphabet, zero leftover bits.
std::optional<std::vector<std::uint8_t>> decode_base64url_strict(std::string_view text);

/// The name the page shows for a chosen folder: its last component, made
/// valid UTF-8 and cut to 256 code points; "Mirl" for the root.
std::string copy_folder_display_name(const std::string& canonical);

/// "Mirl-<grant>-A.mirl" for slot 0, "...-B.mirl" for slot 1.
std::string copy_file_name(std::string_view grant_id, int slot);

#ifdef MIRL_TEST_BUILD
/// Points of a running write at which a test may act (cancel, move the
/// folder) just before the write checks its cancel flag.
enum class CopyWriteStage { Decoded, Piece, Verified, Replaced };
/// Called on the write's thread at each stage; an empty function removes it.
void set_copy_write_hook_for_test(std::function<void(CopyWriteStage)> hook);
#endif

}  // namespace mirl
