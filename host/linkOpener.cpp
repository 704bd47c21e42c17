/*
 * Decides by scheme alone whether a link may be opened, then passes it to the desktop; text
 * without a scheme is refused.
 */
#include "host/linkOpener.hpp"

#include <gio/gio.h>

namespace sparkbench {

bool isOpenableLink(const std::string& uri) {
  gchar* scheme = g_uri_parse_scheme(uri.c_str());
  if (scheme == nullptr) return false;
  // Schemes ignore case, so "HTTPS:" has to match "https"; -1 means zero-terminated.
  gchar* low = g_ascii_strdown(scheme, -1);
  const std::string lowered = low;
  g_free(low);
  g_free(scheme);
  return lowered == "http" || lowered == "https" || lowered == "mailto" || lowered == "tel";
}

bool openLink(const std::string& uri) {
  if (!isOpenableLink(uri)) return false;
  GError* error = nullptr;
  const bool ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  g_clear_error(&error);
  return ok;
}

}  // namespace sparkbench
