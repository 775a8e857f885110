// The user's keyring through the Secret Service (libsecret), under a schema
// named after the application id.
#pragma once

#include <string>

#include "device_secret.h"

namespace mirl {

/// The Secret Service holding one item: the device secret of this user.
class Keyring final : public SecretStore {
 public:
  explicit Keyring(std::string schema_name);
  Lookup lookup() override;
  bool store(const std::string& secret) override;

 private:
  std::string schema_name_;
};

}  // namespace mirl
