// The application's own origin, parsed exactly: every check that an address
// belongs to the page (navigation, callers, downloads) goes through here.
#pragma once

#include <string_view>

namespace mirl {

/// An address on the application origin: scheme "app", host "localhost",
/// no user part, no port, then only a path, query or fragment. Nothing is
/// normalised first, so look-alikes ("app://LOCALHOST", "app://localhost.",
/// "app://user@localhost", "app://localhost:1", "app://%6cocalhost") fail.
bool is_application_address(std::string_view uri);

/// A blob address the page itself made: "blob:" followed by the application
/// origin, "/" and a lower-case UUID, optionally with a fragment.
bool is_own_blob_address(std::string_view uri);

}  // namespace mirl
