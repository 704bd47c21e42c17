// The built-in resources decode to the expected pictures, font and style sheet.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtkmm/cssprovider.h>
#include <pango/pangocairo.h>
#include <pangomm/fontfamily.h>
#include <pangomm/fontmap.h>

#include "host/brotliDecode.hpp"
#include "host/bundledFont.hpp"
#include "host/resources.hpp"
#include "ui/theme.hpp"

// Declared by hand with C linkage, so that the name is not mangled and links to the C function
// returning the bundle.
extern "C" GResource* sparkbench_bundle_get_resource(void);

namespace sparkbench {
namespace {

// Gives an entry as it is stored, without decoding. The ".br" ending is added here, so callers
// pass the same plain name they give to loadResource. An entry that is not found comes back as an
// empty string.
std::string compressedBytes(const std::string& name) {
  GBytes* bytes = g_resource_lookup_data(sparkbench_bundle_get_resource(),
                                         ("/app/sparkbench/Sparkbench/" + name + ".br").c_str(),
                                         G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return {};
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // Built with an explicit size because compressed data may hold zero bytes, and copied before the
  // unref because `data` points into `bytes`.
  std::string out(data, size);
  g_bytes_unref(bytes);
  return out;
}

struct Rgb {
  int r, g, b;
};

Rgb pixelAt(const Glib::RefPtr<Gdk::Pixbuf>& p, int x, int y) {
  // Rows may be padded, so y counts in rowstride and not in width times channels. The caller must
  // keep x and y inside the picture.
  const guint8* px = p->get_pixels() + y * p->get_rowstride() + x * p->get_n_channels();
  return {px[0], px[1], px[2]};
}

TEST(Resources, ImagesDecodeAtTheirSizes) {
  struct Case {
    const char* name;
    int size;
  };
  const Case cases[] = {{ICON_32, 32}, {ICON_192, 192}, {ICON_512, 512}, {BRAND_MARK, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stored compressed: the raw entry is not a PNG until decoded.
    EXPECT_NE(compressedBytes(c.name).substr(1, 3), "PNG");
    Glib::RefPtr<Gdk::Pixbuf> image = loadResourceImage(c.name);
    EXPECT_EQ(image->get_width(), c.size);
    EXPECT_EQ(image->get_height(), c.size);
  }
}

TEST(Resources, BrandMarkIsAYellowBoltOnBlack) {
  // The sample points rest on the 64 by 64 size checked above: (32, 31) is next to the middle.
  Glib::RefPtr<Gdk::Pixbuf> mark = loadResourceImage(BRAND_MARK);
  const Rgb corner = pixelAt(mark, 0, 0);
  EXPECT_LT(corner.r + corner.g + corner.b, 30);
  // The middle of the bolt is bright yellow: strong red and green, little blue.
  const Rgb centre = pixelAt(mark, 32, 31);
  EXPECT_GT(centre.r, 200);
  EXPECT_GT(centre.g, 160);
  EXPECT_LT(centre.b, 100);
}

TEST(Resources, FontDecodesAndRegistersItsFamily) {
  const std::string font = loadResource(MONO_FONT_FILE);
  ASSERT_GT(font.size(), 10000u);
  // The length 4 is needed, since a string built from the literal alone would end at its leading
  // zero byte.
  EXPECT_EQ(font.substr(0, 4), std::string("\x00\x01\x00\x00", 4));  // a TrueType file

  const std::string path = registerBundledFont();
  ASSERT_FALSE(path.empty());
  // A fresh font map sees the fonts fontconfig knows now.
  EXPECT_NE(path.find(MONO_FONT_FILE), std::string::npos);
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoFontFamily** families = nullptr;
  int count = 0;
  pango_font_map_list_families(map, &families, &count);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    found = found || std::string(pango_font_family_get_name(families[i])) == MONO_FONT_FAMILY;
  }
  // The caller frees only the array. The families belong to the map, so their names are read
  // before the map is released.
  g_free(families);
  g_object_unref(map);
  EXPECT_TRUE(found);
}

TEST(Resources, StyleSheetParses) {
  auto provider = Gtk::CssProvider::create();
  std::string problems;
  // Parsing problems arrive through this signal. Collecting their text makes a failed comparison
  // print what was wrong.
  provider->signal_parsing_error().connect([&](const Glib::RefPtr<const Gtk::CssSection>&,
                                               const Glib::Error& e) { problems += e.what(); });
  // The theme colours are defined elsewhere; give them so references resolve.
  const std::string colours = themeCss(themeVariables("light")) + themeInksCss(themeInks("light"));
  EXPECT_NO_THROW(provider->load_from_data(colours + loadResource(THEME_STYLE_SHEET)));
  EXPECT_EQ(problems, "");
}

TEST(Resources, BrokenStreamsDoNotDecode) {
  const std::string good = compressedBytes(THEME_STYLE_SHEET);
  ASSERT_GT(good.size(), 10u);
  // The untouched stream has to decode first, or the refusals below would prove nothing about the
  // damage done to it.
  ASSERT_TRUE(brotliDecode(good));
  struct Case {
    const char* name;
    std::string input;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"trailing bytes", good + "junk"},
      {"garbage", std::string(64, '\xff')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(brotliDecode(c.input));
  }
  // An unknown name throws instead of giving an empty string.
  EXPECT_THROW(loadResource("no-such-file.png"), ResourceError);
}

}  // namespace
}  // namespace sparkbench
