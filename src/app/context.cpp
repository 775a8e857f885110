/*
 * Fills the application context from build-time constants; the window settings, names and icon
 * keep the defaults declared in the struct.
 */
#include "app/context.h"

#include "app/policy.h"
#include "build_config.h"
#include "release_info.h"

namespace mirl {

AppContext build_app_context() {
  AppContext ctx;
  ctx.gateway_origin = MIRL_BUILD_ARWEAVE_GATEWAY;
  // Reads gateway_origin, so that field must be set first.
  ctx.policy = configured_policy(ctx.gateway_origin);
  ctx.release_id = MIRL_RELEASE_ID;
  ctx.website_url = MIRL_BUILD_WEBSITE_URL;
  ctx.example_source_url = MIRL_BUILD_EXAMPLE_SOURCE_URL;
  ctx.assistance_authorization_host = MIRL_BUILD_ASSISTANCE_AUTHORIZATION_HOST;
  ctx.recovery_reader_bytes = MIRL_RECOVERY_READER_BYTES;
  ctx.recovery_reader_sha256 = MIRL_RECOVERY_READER_SHA256;
  return ctx;
}

}  // namespace mirl
