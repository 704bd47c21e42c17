// The outbound request allow-list: exactly the assistant service's base address followed by
// any path over HTTPS, and plain HTTP to the local development server on loopback port 3000
// ("localhost" or "127.0.0.1"). Addresses are parsed strictly; anything unusual is refused
// rather than interpreted (user-info, percent-encoded or look-alike hosts, other ports or
// schemes, backslashes, white space, dot segments, non-ASCII text).
#pragma once

#include <optional>
#include <string>

namespace sparkbench {

inline constexpr const char* DEV_SERVER_PORT = "3000";

struct UrlCheck {
  bool allowed = false;
  std::string url;     // when allowed: the address to send (scheme and host in lower case,
                       // any fragment removed)
  std::string reason;  // when refused: why, for the error message
};

class UrlAllowList {
 public:
  // `apiBaseUrl` without a trailing "/"; one that is not a plain HTTPS address admits nothing.
  explicit UrlAllowList(const std::string& apiBaseUrl);

  UrlCheck check(const std::string& url) const;

 private:
  struct Base {
    std::string host;
    std::string port;  // effective port, "443" unless given
    std::string path;  // without a trailing "/"
  };
  std::optional<Base> base_;
};

}  // namespace sparkbench
