// A circuit as a picture file: the canvas's own drawing of its parts and wires, cropped to the
// parts with a margin, as PNG (pixels, twice the canvas size by default, for print) or as SVG and
// PDF (vectors). Learners hand one in, teachers put one on a worksheet; the window's
// "Export Picture…" and `sparkbench-sim --render` both come here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/records/catalogue.hpp"
#include "ui/sceneDrawing.hpp"

namespace sparkbench {

enum class PictureFormat { Png, Svg, Pdf };

// The format a file name asks for by its extension (".png", ".svg", ".pdf", any case).
std::optional<PictureFormat> pictureFormatFor(std::string_view path);

inline constexpr double PICTURE_MARGIN = 24;       // canvas pixels around the parts' bounds
inline constexpr double DEFAULT_PNG_SCALE = 2;     // pixels per canvas pixel
inline constexpr double DEFAULT_VECTOR_SCALE = 1;  // points per canvas pixel

struct PictureOptions {
  std::string theme = "light";  // any name that is not a theme draws the light colours
  std::optional<double> scale;  // the format's default when absent
  bool grid = false;
};

// The canvas colours of a theme, as the window reads them from its style sheet.
CanvasInks themeCanvasInksFor(std::string_view theme);

// The scene of a circuit in a theme: no selection, nothing pending, the grid as asked. The
// solve result and display pictures stay as given (empty: the circuit unpowered).
SceneState pictureScene(const ComponentList& components, const WireList& wires,
                        const PictureOptions& options);

// The part of the canvas a picture shows: every part's bounds and a margin, or an empty
// margin-sized box for a circuit without parts.
Bounds pictureBounds(const SceneState& scene);

// The picture file's bytes in `out`; returns why it could not be made, or nothing.
std::optional<std::string> renderCircuitPicture(const SceneState& scene, PictureFormat format,
                                                std::optional<double> scale, std::string& out);

// Writes the picture to `path` (through a file beside it, renamed when complete, so a failure
// never leaves half a picture). Returns why it could not be written, or nothing.
std::optional<std::string> writeCircuitPicture(const SceneState& scene, PictureFormat format,
                                               const std::string& path,
                                               std::optional<double> scale);

}  // namespace sparkbench
