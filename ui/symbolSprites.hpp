// Pre-rendered symbols. Most parts look the same frame after frame, and antialiased cairo
// strokes cost tens of microseconds each, so the static layer of a symbol (its strokes, pin
// markers, signs and pin names) is rendered once per look into an image and then copied. Parts
// that show live state this frame (a lit LED, a turning rotor, an OLED frame) are drawn directly.
#pragma once

#include <cairomm/context.h>

#include <functional>
#include <string>

#include "lib/records/records.hpp"
#include "ui/symbols.hpp"

namespace sparkbench {

// What a part's static layer depends on: its type, rotation, ink and the properties that change
// a symbol's shape or colour. Parts with equal keys look the same.
std::string symbolSpriteKey(const Component& component, const DrawOptions& options);

// Draws a static layer with `draw` (which starts from the part's centre, unturned), from the image
// cached under `key` when the context allows a pixel-exact copy (no rotation or scaling in the
// transform and the part's centre on a whole device pixel), directly otherwise.
void drawCachedLayer(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& key,
                     const std::function<void(const Cairo::RefPtr<Cairo::Context>&)>& draw);

// Whether the symbol of a part shows live state with these options, so it cannot be cached.
bool showsLiveState(const Component& component, const DrawOptions& options);

// Tests turn the cache off to compare the copied symbols with directly drawn ones.
void setSymbolCacheEnabled(bool enabled);

}  // namespace sparkbench
