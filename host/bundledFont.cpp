#include "host/bundledFont.hpp"

#include <fontconfig/fontconfig.h>
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>

#include "host/resources.hpp"

namespace sparkbench {

namespace {

// fontconfig only loads fonts from files, so the decoded font gets a copy in the cache folder.
// The copy is named after its contents and written atomically: when a file of that name
// exists it is complete and current, and start-up need not read it back.
bool storeCopy(const std::string& path, const std::string& bytes) {
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR)) return true;
  GError* error = nullptr;
  if (!g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), &error)) {
    std::fprintf(stderr, "sparkbench: cannot store the bundled font: %s\n", error->message);
    g_clear_error(&error);
    return false;
  }
  return true;
}

}  // namespace

std::string registerBundledFont() {
  const std::string bytes = loadResource(MONO_FONT_FILE);
  gchar* dir = g_build_filename(g_get_user_cache_dir(), SPARKBENCH_APP_ID, "fonts", nullptr);
  const std::string folder = dir;
  g_free(dir);
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    std::fprintf(stderr, "sparkbench: cannot create %s for the bundled font\n", folder.c_str());
    return {};
  }
  gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  const std::string path = folder + "/" + std::string(digest, 16) + "-" + MONO_FONT_FILE;
  g_free(digest);
  if (!storeCopy(path, bytes)) return {};
  if (!FcConfigAppFontAddFile(FcConfigGetCurrent(),
                              reinterpret_cast<const FcChar8*>(path.c_str()))) {
    std::fprintf(stderr, "sparkbench: fontconfig refused the bundled font\n");
    return {};
  }
  return path;
}

}  // namespace sparkbench
