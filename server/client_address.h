// Who a connection counts as for the per-address limits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirl::server {

/// An IPv4 or IPv6 address as bytes (IPv4 in the first four).
struct ClientAddress {
  bool v6 = false;
  std::array<std::uint8_t, 16> bytes{};

  bool operator==(const ClientAddress&) const = default;
};

/// Parses a textual IPv4 or IPv6 address; IPv4-mapped IPv6 becomes IPv4.
std::optional<ClientAddress> parse_client_address(std::string_view text);

/// The key the limits count under: the IPv4 address, or the /64 of an IPv6
/// address, since one IPv6 host usually holds a whole /64.
std::string limit_key(const ClientAddress& address);

/// The client a trusted proxy names: the last entry of its X-Forwarded-For
/// value (the one the proxy itself appended). Nothing when that entry is not
/// an address.
std::optional<ClientAddress> forwarded_client(std::string_view header_value);

}  // namespace mirl::server
