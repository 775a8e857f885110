/*
 * Turns address text into bytes, and bytes into the key the limits count under. A forwarded list
 * goes through the same parser as a single address, so one client has one form by either way.
 */
#include "client_address.h"

#include <arpa/inet.h>

#include <cstring>

namespace mirl::server {

std::optional<ClientAddress> parse_client_address(std::string_view text) {
  // Longest IPv6 text form, with an IPv4 tail, is 45 characters.
  if (text.empty() || text.size() > 45) return std::nullopt;
  // inet_pton() needs a terminated string and a view has no terminator: 45 characters and the zero
  // fill the buffer exactly.
  char buf[46];
  std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  ClientAddress out;
  if (inet_pton(AF_INET, buf, out.bytes.data()) == 1) return out;
  if (inet_pton(AF_INET6, buf, out.bytes.data()) != 1) return std::nullopt;
  static constexpr std::uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
  if (std::memcmp(out.bytes.data(), kMapped, 12) == 0) {
    // Bytes 12 to 15 move to 0 to 3 and the rest is cleared, because operator== compares all
    // sixteen.
    std::memmove(out.bytes.data(), out.bytes.data() + 12, 4);
    std::memset(out.bytes.data() + 4, 0, 12);
    return out;
  }
  out.v6 = true;
  return out;
}

std::string limit_key(const ClientAddress& address) {
  if (!address.v6) return std::string("4:") + std::string(reinterpret_cast<const char*>(address.bytes.data()), 4);
  return std::string("6:") + std::string(reinterpret_cast<const char*>(address.bytes.data()), 8);
}

std::optional<ClientAddress> forwarded_client(std::string_view value) {
  auto comma = value.rfind(',');
  std::string_view last = comma == std::string_view::npos ? value : value.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  return parse_client_address(last);
}

}  // namespace mirl::server
