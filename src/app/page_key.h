// The device secret the page's local keys are wrapped under, found (or made)
// at start-up and handed to the bridge.
#pragma once

#include <string>

#include "app/bridge.h"
#include "app/profile.h"

namespace mirl {

/// The fallback file's name in the config folder.
inline constexpr const char* kDeviceSecretFile = "device-secret-v1";

/// Looks the device secret up in the keyring (schema `identifier`), else in
/// the fallback file, creating it on first start; the answer names the
/// protection in force and carries the secret as base64url.
PageKey find_page_key(const ProfileFolders& folders, const std::string& identifier);

}  // namespace mirl
