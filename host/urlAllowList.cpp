/*
 * Decides whether an address may be requested and gives back the exact text to send. The
 * constructor reduces the service's base address to host, port and path; check() parses an address
 * with the same parseStrict(), compares the parts, and rebuilds the address from them. Last, curl
 * parses the rebuilt text, and the address is admitted only when both readings agree. Each refusal
 * carries a reason, and the later steps rely on what parseStrict() has already ruled out.
 */
#include "host/urlAllowList.hpp"

#include <memory>
#include <string_view>

#include "host/curlLibrary.hpp"

namespace sparkbench {

namespace {

struct ParsedUrl {
  std::string scheme;
  std::string host;
  std::string port;   // as written; empty when absent
  std::string path;   // starts with "/"
  std::string query;  // with its "?", or empty
};

// Changes ASCII letters only and, unlike std::tolower, does not depend on the locale.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

bool isAlpha(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// "%2e" is a percent-encoded dot, so ".%2E" means the same as "..". Lowering the segment first
// covers both spellings of the hex digit.
bool isDotSegment(std::string_view segment) {
  const std::string s = lowered(segment);
  return s == "." || s == ".." || s == "%2e" || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// scheme "://" host [":" port] [path] ["?" query] ["#" fragment], nothing else.
std::optional<ParsedUrl> parseStrict(std::string_view url, std::string& reason) {
  for (char c : url) {
    const auto u = static_cast<unsigned char>(c);
    // Only 0x21 to 0x7e pass, so the steps below deal with visible ASCII characters alone.
    if (u <= 0x20 || u >= 0x7f) {
      reason = "the address contains white space, control or non-ASCII characters";
      return std::nullopt;
    }
    if (c == '\\') {
      reason = "the address contains a backslash";
      return std::nullopt;
    }
  }
  const std::size_t schemeEnd = url.find("://");
  // The npos test comes first, so url[0] is not read when the address is empty.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0 || !isAlpha(url[0])) {
    reason = "the address is not absolute";
    return std::nullopt;
  }
  ParsedUrl parsed;
  parsed.scheme = lowered(url.substr(0, schemeEnd));
  for (char c : parsed.scheme) {
    if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') {
      reason = "the address has a malformed scheme";
      return std::nullopt;
    }
  }
  std::string_view rest = url.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  const std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  if (authority.find('@') != std::string_view::npos) {
    reason = "the address carries user information";
    return std::nullopt;
  }
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty()) {
    reason = "the address has no host";
    return std::nullopt;
  }
  // Brackets and "%" fail here. "[::1]" is cut at its first colon, leaving "[" as the host, so
  // IPv6 literals are refused too.
  for (char c : host) {
    if (!isAlpha(c) && !isDigit(c) && c != '.' && c != '-') {
      reason = "the address has a host name in an unusual form";
      return std::nullopt;
    }
  }
  parsed.host = lowered(host);
  if (colon != std::string_view::npos) {
    const std::string_view port = authority.substr(colon + 1);
    // The port stays text and is compared as text, so "0443" does not equal "443".
    bool digits = !port.empty() && port.size() <= 5;
    for (char c : port) digits = digits && isDigit(c);
    if (!digits) {
      reason = "the address has a malformed port";
      return std::nullopt;
    }
    parsed.port = std::string(port);
  }

  // The fragment goes first, so that a "?" inside it is not taken for a query: "/a#b?c" has path
  // "/a" and no query.
  const std::size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos) rest = rest.substr(0, fragment);
  const std::size_t queryStart = rest.find('?');
  std::string_view path = rest.substr(0, queryStart);
  if (queryStart != std::string_view::npos) parsed.query = std::string(rest.substr(queryStart));
  parsed.path = path.empty() ? "/" : std::string(path);

  // The path starts with "/" here, so substr(1) is within range. "/a/../b" is tested as "a", "..",
  // and is refused at the second segment; an empty segment, as in "/" or after a trailing slash,
  // is accepted.
  std::string_view segments = std::string_view(parsed.path).substr(1);
  for (;;) {
    const std::size_t slash = segments.find('/');
    if (isDotSegment(segments.substr(0, slash))) {
      reason = "the address has a dot segment in its path";
      return std::nullopt;
    }
    if (slash == std::string_view::npos) break;
    segments = segments.substr(slash + 1);
  }
  return parsed;
}

std::string effectivePort(const ParsedUrl& u) {
  if (!u.port.empty()) return u.port;
  return u.scheme == "https" ? "443" : "80";
}

// The transfer library parses the address again; refuse when its reading differs from ours,
// so that what was checked is exactly what is reached.
bool curlAgrees(const CurlLibrary& curl, const std::string& url, const ParsedUrl& ours) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl.url(), curl.url_cleanup);
  if (!handle || curl.url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  // curl allocates the text it returns, so it is copied and then released with curl's own free. A
  // part that is absent comes back as nullopt.
  auto part = [&](CURLUPart which, unsigned flags) -> std::optional<std::string> {
    char* value = nullptr;
    if (curl.url_get(handle.get(), which, &value, flags) != CURLUE_OK) return std::nullopt;
    std::string text = value;
    curl.free(value);
    return text;
  };
  if (part(CURLUPART_USER, 0) || part(CURLUPART_PASSWORD, 0) || part(CURLUPART_OPTIONS, 0) ||
      part(CURLUPART_ZONEID, 0)) {
    return false;
  }
  const auto scheme = part(CURLUPART_SCHEME, 0);
  const auto host = part(CURLUPART_HOST, 0);
  // CURLU_DEFAULT_PORT makes curl fill in the scheme's port when none is written, as
  // effectivePort() does for our reading.
  const auto port = part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return scheme && lowered(*scheme) == ours.scheme && host && lowered(*host) == ours.host && port &&
         *port == effectivePort(ours);
}

UrlCheck refuse(std::string reason) {
  return UrlCheck{false, {}, std::move(reason)};
}

}  // namespace

// When the base is not acceptable, base_ stays empty and check() refuses every https address; the
// loopback rule does not use base_. The "#" is looked for in the raw text because parseStrict()
// drops a fragment without reporting it.
UrlAllowList::UrlAllowList(const std::string& apiBaseUrl) {
  std::string reason;
  std::optional<ParsedUrl> base = parseStrict(apiBaseUrl, reason);
  // Only a plain HTTPS origin with an optional path: a base with a query would make the
  // "followed by any path" rule meaningless, and plain HTTP would expose the requests.
  if (!base || base->scheme != "https" || !base->query.empty() ||
      apiBaseUrl.find('#') != std::string::npos) {
    return;
  }
  std::string path = base->path;
  while (!path.empty() && path.back() == '/') path.pop_back();
  base_ = Base{base->host, effectivePort(*base), path};
}

UrlCheck UrlAllowList::check(const std::string& url) const {
  std::string reason;
  std::optional<ParsedUrl> u = parseStrict(url, reason);
  if (!u) return refuse(reason);

  bool allowed = false;
  if (u->scheme == "https" && base_) {
    // The added "/" makes the match end at a segment border: with base path "/v1", "/v1/chat"
    // passes while "/v10" and "/v1" alone do not. An empty base path compares just "/", which
    // every parsed path starts with.
    allowed = u->host == base_->host && effectivePort(*u) == base_->port &&
              u->path.compare(0, base_->path.size() + 1, base_->path + "/") == 0;
  } else if (u->scheme == "http") {
    allowed = (u->host == "localhost" || u->host == "127.0.0.1") && u->port == DEV_SERVER_PORT;
  }
  if (!allowed) return refuse("the address is not on the allow-list");

  // Built from the checked parts, not from `url`; this same text goes to curl for comparison and
  // then to the caller.
  std::string normalized = u->scheme + "://" + u->host;
  if (!u->port.empty()) normalized += ":" + u->port;
  normalized += u->path + u->query;
  std::string missing;
  const CurlLibrary* curl = curlLibrary(missing);
  // Without the library the second reading cannot be made, so the address is refused.
  if (curl == nullptr) return refuse(missing);
  if (!curlAgrees(*curl, normalized, *u)) return refuse("the address is ambiguous");
  return UrlCheck{true, normalized, {}};
}

}  // namespace sparkbench
