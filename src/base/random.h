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

}  // namespace mirl
