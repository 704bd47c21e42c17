// The canvas's still layers kept between frames. A frame of a large circuit costs its parts and
// wires only when they change: the backdrop (background, grid, wires) and the parts that do not
// move are drawn once into surfaces like the window's own, and every frame paints those and
// draws the current dots, the wire being drawn and any turning motor between and over them.
#pragma once

#include <cairomm/context.h>
#include <cairomm/surface.h>

#include <optional>
#include <vector>

#include "ui/sceneDrawing.hpp"

namespace sparkbench {

class SceneCache {
 public:
  // Draws `scene` over the area (0, 0, width, height) as drawScene would.
  void draw(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene, int width,
            int height);
  void clear();

  // How the last draw went, for tests and benchmarks: whether it drew the still layers anew.
  bool lastDrawRebuilt() const { return rebuilt_; }
  // Whether it holds the picture the moving layer is stamped into on a window.
  bool holdsMovingPicture() const { return static_cast<bool>(flowLayer_); }

 private:
  struct Layer {
    Cairo::RefPtr<Cairo::Surface> surface;
    std::optional<SceneState> drawnFrom;
  };
  // The layer's surface, made anew for another size or target.
  Cairo::RefPtr<Cairo::Surface> surfaceFor(Layer& layer, const Cairo::RefPtr<Cairo::Context>& cr,
                                           Cairo::Content content, int width, int height);

  // The moving layer: the current dots and the wire being drawn.
  void drawFlow(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene, int width,
                int height);

  Layer backdrop_;
  Layer parts_;
  std::vector<FlowSegment> flow_;
  Cairo::RefPtr<Cairo::ImageSurface> flowLayer_;  // where the dots are stamped for a window
  ComponentList moving_;                          // the turning motors, drawn at every frame
  int width_ = 0;
  int height_ = 0;
  bool rebuilt_ = false;
};

}  // namespace sparkbench
