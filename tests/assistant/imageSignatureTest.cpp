// A photo's kind comes from its bytes: real pictures as the toolkit writes them, and files that
// only pretend to be one by their name.
#include <gdkmm/pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "assistant/client/imageSignature.hpp"
#include "tests/support/tempDir.hpp"

namespace sparkbench {
namespace {

// Lets the toolkit's own encoder write a plain 8 by 16 picture to a file and hands back the raw
// bytes, so the positive cases rest on real encoder output rather than on handmade headers.
std::string pictureBytes(const char* format) {
  testing::TempDir folder;
  const std::string path = (folder.path / "picture").string();
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, 16, 8);
  picture->fill(0x22c55eff);
  picture->save(path, format);
  gchar* contents = nullptr;
  gsize length = 0;
  g_file_get_contents(path.c_str(), &contents, &length, nullptr);
  // The length is passed along because picture data holds zero bytes, at which a plain C string
  // would end.
  std::string bytes(contents, length);
  g_free(contents);
  return bytes;
}

TEST(ImageSignature, TheKindComesFromTheBytes) {
  const std::string png = pictureBytes("png");
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> expected;
  };
  // Literals with zero bytes need their length spelled out: the GIF header is 6 + 7 = 13 bytes,
  // the RIFF ones 20. The PNG cuts leave the bare 8-byte signature, then part of the header chunk,
  // then a file lacking half of its closing 12-byte chunk.
  const Case cases[] = {
      {"PNG", png, "image/png"},
      {"JPEG", pictureBytes("jpeg"), "image/jpeg"},
      {"BMP", pictureBytes("bmp"), "image/bmp"},
      {"GIF", std::string("GIF89a\x10\x00\x08\x00\x80\x00\x00", 13) + ";", "image/gif"},
      {"WebP", std::string("RIFF\x1a\x00\x00\x00WEBPVP8L\x0d\x00\x00\x00", 20) + "/\x0f",
       "image/webp"},
      {"text named like a picture", "not a picture\n", std::nullopt},
      {"empty", "", std::nullopt},
      {"PNG signature only", png.substr(0, 8), std::nullopt},
      {"PNG cut inside its header", png.substr(0, 20), std::nullopt},
      {"PNG cut before its end", png.substr(0, png.size() - 6), std::nullopt},
      {"JPEG start only", "\xFF\xD8", std::nullopt},
      {"RIFF that is not WebP", std::string("RIFF\x1a\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20),
       std::nullopt},
      {"BM without a valid header", std::string("BM") + std::string(30, '\x07'), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(imageMediaType(c.bytes), c.expected);
  }
}

}  // namespace
}  // namespace sparkbench
