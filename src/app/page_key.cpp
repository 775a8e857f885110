#include "app/page_key.h"

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>

#include <glib.h>

#include "base/base64url.h"
#include "base/files.h"
#include "device_secret.h"
#include "keyring.h"

namespace mirl {

PageKey find_page_key(const ProfileFolders& folders, const std::string& identifier) {
  // The keyring holds one secret per user, whatever the profile: two first
  // starts at once must not each make one, or the second would replace it.
  const std::string lock_path = std::string(g_get_user_runtime_dir()) + "/" + identifier + ".secret.lock";
  UniqueFd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (lock.valid()) ::flock(lock.get(), LOCK_EX);

  Keyring keyring(identifier);
  DeviceSecret secret = resolve_device_secret(keyring, folders.config + "/" + kDeviceSecretFile);
  PageKey key{protection_name(secret.protection), {}};
  if (secret.protection != KeyProtection::Unavailable) key.secret = encode_base64url(secret.bytes.data(), secret.bytes.size());
  explicit_bzero(secret.bytes.data(), secret.bytes.size());
  return key;
}

}  // namespace mirl
