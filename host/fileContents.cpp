/*
 * Turns raw file bytes into strings the views can hold, and cleans suggested file names. The
 * functions share no state, and the C strings GLib allocates are copied and freed before
 * returning.
 */
#include "host/fileContents.hpp"

#include <gio/gio.h>
#include <glib.h>

namespace sparkbench {

std::string textFromBytes(const std::string& bytes) {
  std::string_view view(bytes);
  if (view.substr(0, 3) == "\xEF\xBB\xBF") view.remove_prefix(3);
  // The explicit length lets text with embedded zero bytes be examined to its end.
  gchar* valid = g_utf8_make_valid(view.data(), static_cast<gssize>(view.size()));
  std::string text = valid;
  g_free(valid);
  return text;
}

std::string dataUrlFromBytes(const std::string& fileName, const std::string& bytes) {
  gboolean uncertain = FALSE;
  gchar* type = g_content_type_guess(
      fileName.c_str(), reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &uncertain);
  gchar* mime = type != nullptr ? g_content_type_get_mime_type(type) : nullptr;
  // Without a usable guess the generic binary type keeps the URL well formed.
  std::string mediaType = mime != nullptr ? mime : "application/octet-stream";
  g_free(mime);
  g_free(type);
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string url = "data:" + mediaType + ";base64," + encoded;
  g_free(encoded);
  return url;
}

std::string safeFileName(const std::string& suggested) {
  std::string name;
  name.reserve(suggested.size());
  // The unsigned cast below keeps UTF-8 bytes, negative where char is signed, from counting as
  // control characters.
  for (char c : suggested) {
    if (c == '/' || c == '\\' || c == '\0') {
      name += '_';
    } else if (static_cast<unsigned char>(c) < 0x20) {
      name += ' ';  // control characters: no place in a file name
    } else {
      name += c;
    }
  }
  // Replaced control characters count too: a tab and a dot become " .", hence "download".
  if (name.find_first_not_of(". ") == std::string::npos) return "download";
  return name;
}

}  // namespace sparkbench
