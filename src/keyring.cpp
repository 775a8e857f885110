#include "keyring.h"

#include <libsecret/secret.h>

namespace mirl {
namespace {

constexpr const char* kPurpose = "local-keys-v1";
constexpr const char* kLabel = "MIRL — clé locale des ouvrages / local key of the works";

SecretSchema schema_for(const std::string& name) {
  SecretSchema schema{};
  schema.name = name.c_str();
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

}  // namespace

Keyring::Keyring(std::string schema_name) : schema_name_(std::move(schema_name)) {}

SecretStore::Lookup Keyring::lookup() {
  const SecretSchema schema = schema_for(schema_name_);
  Lookup found;
  g_autoptr(GError) error = nullptr;
  // Unlocks the item if it must (the desktop may ask the user once).
  char* secret = secret_password_lookup_sync(&schema, nullptr, &error, "purpose", kPurpose, nullptr);
  if (error) return found;  // no bus, no service, or it failed: not reachable
  found.reachable = true;
  if (secret) {
    found.secret = secret;
    secret_password_free(secret);
    return found;
  }
  // Nothing unlocked came back: an item that stays locked must never be
  // replaced by a new secret, so look without unlocking.
  g_autoptr(GError) search_error = nullptr;
  GList* items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &search_error, "purpose", kPurpose,
                                             nullptr);
  found.locked_item = search_error != nullptr || items != nullptr;
  g_list_free_full(items, g_object_unref);
  return found;
}

bool Keyring::store(const std::string& secret) {
  const SecretSchema schema = schema_for(schema_name_);
  g_autoptr(GError) error = nullptr;
  return secret_password_store_sync(&schema, SECRET_COLLECTION_DEFAULT, kLabel, secret.c_str(), nullptr, &error,
                                    "purpose", kPurpose, nullptr) &&
         !error;
}

}  // namespace mirl
