// Secrets and identifiers from the operating system's random source.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mirl {

/// Lower-case hexadecimal of `n` bytes from getrandom(2); nothing when the
/// random source fails.
std::optional<std::string> random_hex(std::size_t n);

/// Fills `size` bytes from getrandom(2); false when the random source fails.
bool random_fill(void* data, std::size_t size);

/// A lower-case version-4 UUID from 16 random bytes; nothing when the random
/// source fails.
std::optional<std::string> random_uuid_v4();

}  // namespace mirl
