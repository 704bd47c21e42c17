#include "ui/sceneCache.hpp"

#include <algorithm>

namespace sparkbench {

Cairo::RefPtr<Cairo::Surface> SceneCache::surfaceFor(Layer& layer,
                                                     const Cairo::RefPtr<Cairo::Context>& cr,
                                                     Cairo::Content content, int width,
                                                     int height) {
  if (!layer.surface || width != width_ || height != height_) {
    // Made like the target, so on a window the layers stay with the display server and painting
    // one is a copy there.
    layer.surface = Cairo::Surface::create(cr->get_target(), content, width, height);
    layer.drawnFrom.reset();
  }
  return layer.surface;
}

void SceneCache::drawFlow(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene,
                          int width, int height) {
  if (cr->get_target()->get_type() == Cairo::SURFACE_TYPE_IMAGE) {
    drawSceneFlow(cr, scene, flow_);
    return;
  }
  // Nothing moves: a clear picture the size of the canvas would be made, sent and laid over
  // the backdrop for no change at all, at every draw and first of all at start-up.
  if (flow_.empty() && !scene.pendingWire) {
    flowLayer_ = {};
    return;
  }
  // On a window every dot drawn straight onto it is a request of its own to the display server
  // (a mask sent, composited and freed), so a lit circuit of thousands of wires took seconds a
  // frame and held up everything else the window had to show. The dots are stamped here in
  // memory and sent as one picture.
  if (!flowLayer_ || flowLayer_->get_width() != width || flowLayer_->get_height() != height) {
    flowLayer_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, width, height);
  }
  auto layer = Cairo::Context::create(flowLayer_);
  layer->set_operator(Cairo::OPERATOR_CLEAR);
  layer->paint();
  layer->set_operator(Cairo::OPERATOR_OVER);
  drawSceneFlow(layer, scene, flow_);
  flowLayer_->flush();
  cr->set_source(flowLayer_, 0, 0);
  cr->paint();
}

void SceneCache::clear() {
  backdrop_ = Layer{};
  parts_ = Layer{};
  flow_.clear();
  flowLayer_ = {};
  moving_.reset();
}

void SceneCache::draw(const Cairo::RefPtr<Cairo::Context>& cr, const SceneState& scene, int width,
                      int height) {
  rebuilt_ = false;
  const auto backdrop = surfaceFor(backdrop_, cr, Cairo::CONTENT_COLOR, width, height);
  const auto parts = surfaceFor(parts_, cr, Cairo::CONTENT_COLOR_ALPHA, width, height);
  width_ = width;
  height_ = height;

  const bool backdropHolds = backdrop_.drawnFrom && sameBackdrop(*backdrop_.drawnFrom, scene);
  const bool partsHold = parts_.drawnFrom && sameStillParts(*parts_.drawnFrom, scene);
  if (!backdropHolds) {
    auto layer = Cairo::Context::create(backdrop);
    drawSceneBackdrop(layer, scene);
    backdrop_.drawnFrom = scene;
  }
  if (!partsHold) {
    auto layer = Cairo::Context::create(parts);
    layer->set_operator(Cairo::OPERATOR_CLEAR);
    layer->paint();
    layer->set_operator(Cairo::OPERATOR_OVER);
    drawSceneParts(layer, scene, PartsLayer::Still);
    parts_.drawnFrom = scene;
  }
  // The dots follow the wires and the currents on them.
  if (!backdropHolds || !partsHold) {
    flow_ = flowSegments(scene);
    // Only the wires that cross the area get dots; the rest of a large circuit costs nothing.
    const double reach = 4;
    std::erase_if(flow_, [&](const FlowSegment& s) {
      return std::max(s.fromX, s.toX) < -reach || std::min(s.fromX, s.toX) > width + reach ||
             std::max(s.fromY, s.toY) < -reach || std::min(s.fromY, s.toY) > height + reach;
    });
    moving_ = makeComponentList(movingParts(scene));
  }
  rebuilt_ = !backdropHolds || !partsHold;

  cr->save();
  cr->set_source(backdrop, 0, 0);
  cr->paint();
  drawFlow(cr, scene, width, height);
  cr->set_source(parts, 0, 0);
  cr->paint();
  if (!moving_->empty()) {
    SceneState moving = scene;
    moving.components = moving_;
    drawSceneParts(cr, moving, PartsLayer::Moving);
  }
  cr->restore();
}

}  // namespace sparkbench
