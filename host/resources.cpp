/*
 * Fetches built-in files from the linked GResource bundle, unpacks them and, for pictures, decodes
 * them as PNG. Failures on either path reach the caller as ResourceError with the resource's name
 * in the message.
 */
#include "host/resources.hpp"

#include <gdkmm/pixbufloader.h>
#include <gio/gio.h>
#include <glibmm/error.h>

#include "host/brotliDecode.hpp"

// C linkage keeps the name unmangled, so it links to the C function that returns the bundle.
extern "C" GResource* sparkbench_bundle_get_resource(void);

namespace sparkbench {

namespace {
constexpr const char* BUNDLE_PREFIX = "/app/sparkbench/Sparkbench/";
}

std::string loadResource(const std::string& name) {
  // "theme.css" is looked up as "/app/sparkbench/Sparkbench/theme.css.br".
  const std::string path = BUNDLE_PREFIX + name + ".br";
  GError* error = nullptr;
  GBytes* bytes = g_resource_lookup_data(sparkbench_bundle_get_resource(), path.c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, &error);
  if (bytes == nullptr) {
    const std::string why = error != nullptr ? error->message : "not found";
    g_clear_error(&error);
    throw ResourceError("built-in resource " + name + " is missing: " + why);
  }
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The view borrows the memory of bytes, so the reference is dropped only after decoding.
  std::optional<std::string> decoded = brotliDecode(std::string_view(data, size));
  g_bytes_unref(bytes);
  if (!decoded) throw ResourceError("built-in resource " + name + " does not decode");
  return std::move(*decoded);
}

Glib::RefPtr<Gdk::Pixbuf> loadResourceImage(const std::string& name) {
  const std::string bytes = loadResource(name);
  try {
    auto loader = Gdk::PixbufLoader::create("png");
    loader->write(reinterpret_cast<const guint8*>(bytes.data()), bytes.size());
    // Closing ends the input and reports incomplete data, so it comes before get_pixbuf.
    loader->close();
    Glib::RefPtr<Gdk::Pixbuf> pixbuf = loader->get_pixbuf();
    // Not a Glib::Error, so it passes the handler below unchanged.
    if (!pixbuf) throw ResourceError("built-in image " + name + " is empty");
    return pixbuf;
  } catch (const Glib::Error& e) {
    throw ResourceError("built-in image " + name + " cannot be read: " + e.what());
  }
}

}  // namespace sparkbench
