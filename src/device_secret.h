// The device secret that wraps every local key of the page: kept in the
// user's keyring through the Secret Service, or, where there is none, in an
// owner-only file outside the data folder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace mirl {

/// Where the device secret is kept; the page says so in its privacy panel.
enum class KeyProtection { Keyring, File, Unavailable };

/// "keyring", "file" or "unavailable", as the page reads it.
const char* protection_name(KeyProtection protection);

/// A device secret: 32 random bytes.
using SecretBytes = std::array<std::uint8_t, 32>;

/// The device secret as start-up found or made it.
struct DeviceSecret {
  KeyProtection protection = KeyProtection::Unavailable;
  SecretBytes bytes{};  // meaningful unless Unavailable
};

/// The keyring as the device secret needs it (a stand-in in tests).
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  /// What a look-up found.
  struct Lookup {
    bool reachable = false;        // a Secret Service answered
    std::optional<std::string> secret;  // the stored text, when unlocked
    bool locked_item = false;      // an item exists that stays locked
  };
  virtual Lookup lookup() = 0;
  /// Stores (or replaces) the secret text; false on any failure.
  virtual bool store(const std::string& secret) = 0;
};

/// Finds the device secret, creating it on first start: from the keyring
/// when one answers (moving an earlier fallback file into it), else from the
/// owner-only file at `fallback_path` (created 0600 when missing). Never
/// replaces a secret that exists but cannot be read: that is Unavailable.
DeviceSecret resolve_device_secret(SecretStore& keyring, const std::string& fallback_path);

/// Reads an owner-only secret file: a regular file (not a link) of exactly
/// 32 bytes; its mode is narrowed to 0600 if it was wider.
std::optional<SecretBytes> read_secret_file(const std::string& path);

/// Creates the secret file with `bytes`, never over an existing one: the
/// bytes are written to a private temporary file and linked into place.
/// Answers the file's content afterwards (another start may have won).
std::optional<SecretBytes> create_secret_file(const std::string& path, const SecretBytes& bytes);

}  // namespace mirl
