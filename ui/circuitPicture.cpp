/*
 * Turns a circuit scene into PNG, SVG or PDF bytes and stores them on disk. A scene from
 * pictureScene goes to writeCircuitPicture, which has renderCircuitPicture build the whole picture
 * in memory before it opens a file. The renderer measures the parts with pictureBounds, sizes a
 * Cairo surface to match and lets drawScene paint on it. Errors travel back as text, and an empty
 * optional means success.
 */
#include "ui/circuitPicture.hpp"

#include <cairomm/surface.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "ui/pngFile.hpp"
#include "ui/theme.hpp"

namespace sparkbench {

namespace {

Rgba colourOf(std::string_view hex) {
  Rgba colour = rgbHex(0xffffff);
  parseColour(std::string(hex), colour);
  return colour;
}

std::string lowerExtension(std::string_view path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // The cast matters: std::tolower is undefined for negative values, which bytes of a non-ASCII
  // name can be where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

// "Lamp.PNG" gives Png and "a.b.svg" gives Svg, but a file named just ".png" has no extension and
// gives nothing.
std::optional<PictureFormat> pictureFormatFor(std::string_view path) {
  const std::string extension = lowerExtension(path);
  if (extension == ".png") return PictureFormat::Png;
  if (extension == ".svg") return PictureFormat::Svg;
  if (extension == ".pdf") return PictureFormat::Pdf;
  return std::nullopt;
}

CanvasInks themeCanvasInksFor(std::string_view theme) {
  const ThemeInks& named = themeInks(theme);
  CanvasInks inks;
  inks.symbol = colourOf(named.symbolInk);
  inks.selected = colourOf(named.selectedInk);
  inks.minusPin = colourOf(named.minusPin);
  inks.plusPin = colourOf(named.plusPin);
  inks.broken = colourOf(named.brokenInk);
  inks.label = colourOf(named.valueLabel);
  inks.wire = colourOf(named.wireInk);
  inks.background = colourOf(themeVariables(theme).canvasBg);
  // Comes last, once all the colours above are filled in.
  updateCacheKey(inks);
  return inks;
}

SceneState pictureScene(const ComponentList& components, const WireList& wires,
                        const PictureOptions& options) {
  SceneState scene;
  scene.components = components;
  scene.wires = wires;
  scene.gridVisible = options.grid;
  const ThemeVariables& variables = themeVariables(options.theme);
  scene.canvasBackground = colourOf(variables.canvasBg);
  scene.gridLine = colourOf(variables.gridLine);
  scene.inks = themeCanvasInksFor(options.theme);
  return scene;
}

Bounds pictureBounds(const SceneState& scene) {
  // Inverted infinities, so the first part's edges replace them whatever their sign.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const ComponentPtr& component : *scene.components) {
    if (!component) continue;
    const Bounds box = componentBounds(*component);
    left = std::min(left, box.left);
    top = std::min(top, box.top);
    right = std::max(right, box.left + box.width);
    bottom = std::max(bottom, box.top + box.height);
    // Terminals sit on the outline, but a wire's end is drawn round them.
    for (const Terminal& terminal : component->terminals) {
      left = std::min(left, terminal.x);
      top = std::min(top, terminal.y);
      right = std::max(right, terminal.x);
      bottom = std::max(bottom, terminal.y);
    }
  }
  // Without parts the infinities are still there; a part with an infinite edge ends here too.
  if (!std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
      !std::isfinite(bottom)) {
    return Bounds{0, 0, 2 * PICTURE_MARGIN, 2 * PICTURE_MARGIN};
  }
  // Whole canvas pixels, so strokes drawn on half pixels stay crisp in the PNG.
  left = std::floor(left - PICTURE_MARGIN);
  top = std::floor(top - PICTURE_MARGIN);
  // `left` and `top` are already rounded here, so the size counts from the final edge: parts from
  // 10.5 to 100.2 give left -14, right edge 125 and width 139.
  return Bounds{left, top, std::ceil(right + PICTURE_MARGIN) - left,
                std::ceil(bottom + PICTURE_MARGIN) - top};
}

// SVG and PDF bytes are appended to `out`, so pass an empty string, and ignore its contents after
// an error.
std::optional<std::string> renderCircuitPicture(const SceneState& scene, PictureFormat format,
                                                std::optional<double> scale, std::string& out) {
  const double factor =
      scale.value_or(format == PictureFormat::Png ? DEFAULT_PNG_SCALE : DEFAULT_VECTOR_SCALE);
  // NaN passes both comparisons, so the finite test has to catch it.
  if (!std::isfinite(factor) || factor <= 0 || factor > 16) {
    return "the scale must be a number above 0 and at most 16";
  }
  const Bounds bounds = pictureBounds(scene);
  // Rounded up to keep the last partial pixel: 139 at scale 1.5 is 208.5, so 209.
  const double width = std::ceil(bounds.width * factor);
  const double height = std::ceil(bounds.height * factor);
  const auto append = [&out](const unsigned char* data, unsigned int length) {
    out.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  try {
    Cairo::RefPtr<Cairo::Surface> surface;
    // Set for PNG only; whether it is null later decides if pixels need encoding.
    Cairo::RefPtr<Cairo::ImageSurface> image;
    switch (format) {
      case PictureFormat::Png:
        image = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, static_cast<int>(width),
                                            static_cast<int>(height));
        surface = image;
        break;
      case PictureFormat::Svg:
        surface = Cairo::SvgSurface::create_for_stream(append, width, height);
        break;
      case PictureFormat::Pdf:
        surface = Cairo::PdfSurface::create_for_stream(append, width, height);
        break;
    }
    {
      auto cr = Cairo::Context::create(surface);
      cr->rectangle(0, 0, width, height);
      cr->clip();
      // Scaling first makes the shift count in canvas units: with left -14 and factor 2, x = 10
      // lands on (10 + 14) * 2 = 48.
      cr->scale(factor, factor);
      cr->translate(-bounds.left, -bounds.top);
      drawScene(cr, scene);
    }
    if (image) {
      if (std::optional<std::string> error = encodeOpaquePng(image, out)) return error;
    }
    // Vector surfaces write their remaining output here, so neither `out` nor the status is final
    // before this call.
    surface->finish();
    if (surface->get_status() != CAIRO_STATUS_SUCCESS) {
      return std::string(cairo_status_to_string(surface->get_status()));
    }
  } catch (const std::exception& error) {
    return std::string(error.what());
  }
  return std::nullopt;
}

std::optional<std::string> writeCircuitPicture(const SceneState& scene, PictureFormat format,
                                               const std::string& path,
                                               std::optional<double> scale) {
  std::string bytes;
  if (std::optional<std::string> error = renderCircuitPicture(scene, format, scale, bytes)) {
    return error;
  }
  const std::filesystem::path target(path);
  std::filesystem::path partial = target;
  // Appended to the full name, "a.png.partial", which keeps it in the target's directory and the
  // rename within one file system.
  partial += ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    if (!file) return "cannot write the picture: " + std::string(std::strerror(errno));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a failed write may show only in the check after it.
    file.close();
    if (!file) {
      std::error_code ignored;
      // The error_code overload does not throw, so a failed clean-up cannot hide the write error.
      std::filesystem::remove(partial, ignored);
      return std::string("cannot write the picture: the disk may be full");
    }
  }
  std::error_code code;
  // The stream is closed by now, and an existing file at the target is replaced.
  std::filesystem::rename(partial, target, code);
  if (code) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    return "cannot write the picture: " + code.message();
  }
  return std::nullopt;
}

}  // namespace sparkbench
