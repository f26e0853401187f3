// What every server of the page does alike to keep others out: the headers
// every answer carries, the size of a request's headers, and the secrets
// (tokens, session ids) and how they are compared.
#pragma once

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace appscreen::web {

// The largest request headers taken; longer ones are answered 431.
inline constexpr std::size_t header_limit = 8192;

struct Header {
  std::string_view name;
  std::string_view value;
};

// On every answer: nothing from another site, no inline script or style, no
// frame around the page, nothing cached.
inline constexpr Header security_headers[] = {
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; "
     "img-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Cache-Control", "no-store"},
};

// 256 random bits in hex, from getrandom; nothing when the system has none.
inline std::optional<std::string> random_token() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

// The same whatever the bytes, so that the time taken tells nothing.
inline bool same(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace appscreen::web
