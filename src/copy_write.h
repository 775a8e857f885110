// The verified write of one copy file: a temporary file written, flushed and
// read back, then renamed over the slot's copy and read back again.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "base/outcome.h"
#include "copy_store.h"

namespace mirl {

/// Smallest and largest copy accepted, in bytes.
inline constexpr std::size_t kMinCopyBytes = 40;
inline constexpr std::size_t kMaxCopyBytes = 33554432;
/// Longest base64url text that can encode kMaxCopyBytes.
inline constexpr std::size_t kMaxCopyTextChars = 44739244;
/// The work archive signature every copy begins with.
inline constexpr std::string_view kCopySignature{"MIRLPK2\n", 8};

/// What a finished write answers: digest and size of the file as read back.
struct CopyWritten {
  std::string sha256;
  std::size_t bytes = 0;
};

/// Decodes `ciphertext` and writes it as the copy of `slot` (0 or 1, already
/// checked) in the folder of grant `grant_id`. Stops with
/// "MIRL_COPY_CANCELLED" at each check once `cancellable` is cancelled.
/// Whatever happens, nothing of this write but the finished copy remains.
Outcome<CopyWritten> write_copy(const CopyStore& store, const std::string& grant_id, int slot,
                                std::string ciphertext, GCancellable* cancellable);

/// "Mirl-<grant>-A.mirl" for slot 0, "...-B.mirl" for slot 1.
std::string copy_file_name(std::string_view grant_id, int slot);

#ifdef MIRL_TEST_BUILD
/// Points of a running write at which a test may act (cancel, move the
/// folder) just before the write checks for cancellation.
enum class CopyWriteStage { Decoded, Piece, Verified, Replaced };
/// Called on the write's thread at each stage; an empty function removes it.
void set_copy_write_hook_for_test(std::function<void(CopyWriteStage)> hook);
#endif

}  // namespace mirl
