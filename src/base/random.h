// Secrets and identifiers from the operating system's random source.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace mirl {

/// Lower-case hexadecimal of `n` bytes from getrandom(2); nothing when the
/// random source fails.
std::optional<std::string> random_hex(std::size_t n);

}  // namespace mirl
