// What the window really shows in each theme, measured on its rendered pixels: every text of
// the workbench, of each dialog and side panel, of the storage banner and of the sketch window
// reaches 4.5:1 against what is drawn behind it, a disabled button's text 3:1 against the
// button; the plot's texts reach 4.5:1 and its traces 3:1 against the plot.
// gtksourceviewmm includes the C library's headers one by one, which they warn about unless
// the library's umbrella header came first.
#include <gtksourceview/gtksource.h>
// clang-format off: the umbrella header must stay first
#include <gtksourceviewmm/buffer.h>
#include <gtksourceviewmm/view.h>
// clang-format on
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>

#include "host/gtkTimers.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "lib/circuit/pendingWriteStore.hpp"
#include "simulation/tickCircuitBuilder.hpp"
#include "ui/paint.hpp"
#include "ui/plotDrawing.hpp"
#include "ui/theme.hpp"

namespace sparkbench {
namespace {

using testing::pumpFor;
using testing::pumpUntil;

constexpr double TEXT = 4.5;
constexpr double DISABLED = 3;
constexpr double STROKE = 3;

std::string hex(const Rgba& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", int(std::lround(c.r * 255)),
                int(std::lround(c.g * 255)), int(std::lround(c.b * 255)));
  return text;
}

Rgba over(const Rgba& below, const Rgba& above, double alpha) {
  return Rgba{below.r + (above.r - below.r) * alpha, below.g + (above.g - below.g) * alpha,
              below.b + (above.b - below.b) * alpha, 1};
}

enum class Source { Screen, Drawn };

// A widget as the screen shows it (a window), or drawn by GTK into an image of its own size,
// `scale` times larger.
struct Rendering {
  explicit Rendering(Gtk::Widget& widget, Source source = Source::Screen, int scale = 1)
      : width(widget.get_allocated_width() * scale),
        height(widget.get_allocated_height() * scale),
        scale(scale),
        surface(Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, width, height)) {
    auto cr = Cairo::Context::create(surface);
    if (source == Source::Screen) {
      gdk_cairo_set_source_window(cr->cobj(), widget.get_window()->gobj(), 0, 0);
      cr->paint();
    } else {
      cr->scale(scale, scale);
      gtk_widget_draw(widget.gobj(), cr->cobj());
    }
    surface->flush();
    if (const char* keep = std::getenv("CONTRAST_SHOTS")) {
      static int shots = 0;
      surface->write_to_png(std::string(keep) + "/shot" + std::to_string(++shots) + ".png");
    }
  }
  Rgba at(int x, int y) const {
    const auto* row = surface->get_data() + y * surface->get_stride();
    const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
    return Rgba{(v >> 16 & 0xff) / 255.0, (v >> 8 & 0xff) / 255.0, (v & 0xff) / 255.0, 1};
  }
  // The most common colour of a box (in the widget's own units): what the box is drawn on.
  Rgba mostCommon(int x0, int y0, int x1, int y1) const {
    std::map<std::uint32_t, int> counts;
    for (int y = std::max(0, y0 * scale); y < std::min(height, y1 * scale); ++y) {
      const auto* row =
          reinterpret_cast<const std::uint32_t*>(surface->get_data() + y * surface->get_stride());
      for (int x = std::max(0, x0 * scale); x < std::min(width, x1 * scale); ++x) {
        ++counts[row[x] & 0xffffff];
      }
    }
    std::uint32_t best = 0;
    int most = -1;
    for (const auto& [colour, count] : counts) {
      if (count > most) {
        most = count;
        best = colour;
      }
    }
    return Rgba{(best >> 16 & 0xff) / 255.0, (best >> 8 & 0xff) / 255.0, (best & 0xff) / 255.0, 1};
  }
  // The pixel of a box that stands out most from `background`.
  Rgba strongest(int x0, int y0, int x1, int y1, const Rgba& background) const {
    Rgba best = background;
    double most = 1;
    for (int y = std::max(0, y0 * scale); y < std::min(height, y1 * scale); ++y) {
      for (int x = std::max(0, x0 * scale); x < std::min(width, x1 * scale); ++x) {
        const Rgba c = at(x, y);
        const double ratio = contrastRatio(c, background);
        if (ratio > most) {
          most = ratio;
          best = c;
        }
      }
    }
    return best;
  }

  int width;
  int height;
  int scale;
  Cairo::RefPtr<Cairo::ImageSurface> surface;
};

// How opaque a widget is drawn: its own opacity and its style's, times its parents'.
double drawnOpacity(Gtk::Widget& widget) {
  double opacity = 1;
  for (Gtk::Widget* w = &widget; w; w = w->get_parent()) {
    gdouble css = 1;
    gtk_style_context_get(w->get_style_context()->gobj(),
                          static_cast<GtkStateFlags>(w->get_style_context()->get_state()),
                          "opacity", &css, nullptr);
    opacity *= css * w->get_opacity();
  }
  return opacity;
}

struct Box {
  int x0, y0, x1, y1;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// The part of a widget inside every parent up to `top` (a scrolled page shows only part of its
// content), in `top`'s coordinates.
Box visibleBox(Gtk::Widget& widget, Gtk::Widget& top) {
  Box box{0, 0, 1 << 20, 1 << 20};
  for (Gtk::Widget* w = &widget; w && w != &top; w = w->get_parent()) {
    int x = 0, y = 0;
    if (!w->translate_coordinates(top, 0, 0, x, y)) return Box{0, 0, 0, 0};
    box = Box{std::max(box.x0, x), std::max(box.y0, y),
              std::min(box.x1, x + w->get_allocated_width()),
              std::min(box.y1, y + w->get_allocated_height())};
  }
  return box;
}

// Empty text, or marks drawn in their own colours ("⬜", "✅", "💡"), not in the text's.
bool onlyColourMarks(const Glib::ustring& text) {
  for (const gunichar c : text) {
    if (c != ' ' && c != '\n' && c < 0x2300) return false;
  }
  return true;
}

void collectTexts(Gtk::Widget& widget, std::vector<Gtk::Widget*>& out) {
  if (!widget.get_mapped()) return;
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
    if (!onlyColourMarks(label->get_text())) out.push_back(label);
  }
  if (auto* entry = dynamic_cast<Gtk::Entry*>(&widget); entry && !entry->get_text().empty()) {
    out.push_back(entry);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->forall([&](Gtk::Widget& child) { collectTexts(child, out); });
  }
}

std::string shownText(Gtk::Widget& widget) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) return label->get_text();
  return static_cast<Gtk::Entry&>(widget).get_text();
}

// Every shown text under `root`, as `top` renders it, reaches its contrast; returns how many
// texts were measured and how many of them were disabled.
struct Measured {
  int texts = 0;
  int disabled = 0;
};
Measured expectReadable(Gtk::Widget& top, Gtk::Widget& root) {
  pumpFor(30);
  const Rendering shot(top);
  std::vector<Gtk::Widget*> texts;
  collectTexts(root, texts);
  Measured measured;
  for (Gtk::Widget* text : texts) {
    const Box box = visibleBox(*text, top);
    if (box.empty()) continue;
    // Kept in the layout but not shown, as a tab's close mark until it is pointed at.
    const double opacity = drawnOpacity(*text);
    if (opacity == 0) continue;
    const std::string shown = shownText(*text);
    SCOPED_TRACE(shown);
    auto style = text->get_style_context();
    const Gdk::RGBA fg = style->get_color(style->get_state());
    const Rgba background = shot.mostCommon(box.x0, box.y0, box.x1, box.y1);
    const Rgba drawn = over(background, Rgba{fg.get_red(), fg.get_green(), fg.get_blue(), 1},
                            fg.get_alpha() * opacity);
    const bool enabled = text->is_sensitive();
    const double ratio = contrastRatio(drawn, background);
    EXPECT_GE(ratio, enabled ? TEXT : DISABLED) << hex(drawn) << " on " << hex(background);
    ++measured.texts;
    if (!enabled) ++measured.disabled;
  }
  return measured;
}

// The storage under the banner: every write fails, as on a full disk.
class FullDisk : public KeyValueStore {
 public:
  std::optional<std::string> get(const std::string&) override { return std::nullopt; }
  StoredRead read(const std::string&) override { return StoredRead{}; }
  bool set(const std::string&, const std::string&) override { return false; }
  bool remove(const std::string&) override { return false; }
  std::string writeFailure() const override { return "the disk is full"; }
  std::optional<std::string> takeNotice() override { return std::nullopt; }
};

class Contrast : public ::testing::Test, public testing::WorkbenchFixture {
 protected:
  Contrast() {
    installStyleSheet();
    applyTheme("light");
    window = std::make_unique<MainWindow>(store, liveServices, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    window->set_default_size(1600, 1000);
    window->show();
    EXPECT_TRUE(pumpUntil([&] { return layout().canvas().get_mapped(); }));
  }
  ~Contrast() override {
    window.reset();
    applyTheme("light");
    pumpFor(20);
  }

  WorkbenchLayout& layout() { return window->workbench(); }

  GtkMonotonicClock realClock;
  WorkbenchServices liveServices{platform.storage, platform.time, platform.time,
                                 realClock,        files,         files,
                                 confirmation,     requests};
  // The storage under the banner: it outlives the window, whose banner listens to it.
  FullDisk disk;
  PendingWriteStore keeper{disk};
  std::unique_ptr<MainWindow> window;
};

// Long enough for every colour transition of a theme change or a state change to end.
void settle() {
  pumpFor(400);
}

// The panel of the dialog on top, or the whole window when the dialog opened beside the canvas.
Gtk::Widget& topmostLayer(WorkbenchLayout& layout, Gtk::Widget& whole) {
  if (layout.openCount() == 0) return whole;
  std::vector<Gtk::Widget*> children = layout.get_children();
  return *children.back();
}

TEST_F(Contrast, EveryWindowDialogAndPanelInEveryTheme) {
  // A second project, so My Projects lists one beside the open one; a circuit with a fault
  // for the diagnostics, and the board selected: the inspector's longest page with its sketch
  // editor.
  const std::string first = *store.getState().activeProjectId;
  store.createProject("Second project");
  store.switchProject(first);
  // A second circuit, so the tabs show their close marks.
  const std::string firstCircuit = *store.getState().activeCircuitId;
  store.addCircuit("Second circuit");
  store.switchCircuit(firstCircuit);
  testing::BlinkCircuit blink;
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  store.addComponent("battery", 120, 420);
  store.addComponent("led", 300, 420);
  const auto& parts = *store.getState().components;
  store.addWire(parts[parts.size() - 2]->terminals[1].id, parts.back()->terminals[0].id);
  // The storage banner, shown above the workbench from the first failed write.
  window->watchStorage(store, keeper);
  keeper.set("circuit-simulator:probe", "1");
  ASSERT_TRUE(pumpUntil([&] { return window->storageBanner()->get_mapped(); }));

  Toolbar& toolbar = layout().toolbar();
  for (std::string_view theme : THEMES) {
    SCOPED_TRACE(std::string(theme));
    applyTheme(std::string(theme));
    store.selectComponent(std::nullopt);
    settle();
    {
      SCOPED_TRACE("the window, nothing selected");
      // Rotate, Delete, Undo and Redo are disabled with nothing selected or done yet.
      ASSERT_FALSE(toolbar.deleteButton().is_sensitive());
      ASSERT_FALSE(toolbar.rotateButton().is_sensitive());
      const Measured m = expectReadable(*window, *window);
      EXPECT_GT(m.texts, 30);
      EXPECT_GE(m.disabled, 2);
    }
    store.selectComponent(blink.board->id);
    settle();
    {
      SCOPED_TRACE("the window, the board selected");
      EXPECT_GT(expectReadable(*window, *window).texts, 30);
    }
    for (std::size_t d = 0; d < TOOLBAR_DIALOG_COUNT; ++d) {
      const auto dialog = static_cast<ToolbarDialog>(d);
      Gtk::Button* button = toolbar.dialogButton(dialog);
      ASSERT_NE(button, nullptr);
      SCOPED_TRACE(button->get_label());
      toolbar.openDialog(dialog);
      settle();
      EXPECT_GT(expectReadable(*window, topmostLayer(layout(), *window)).texts, 2);
      toolbar.closeDialog(dialog);
      pumpFor(20);
    }
    {
      SCOPED_TRACE("the sketch window");
      Gtk::Button* open = testing::findButton(layout().inspector(), "Open editor");
      ASSERT_NE(open, nullptr);
      open->clicked();
      Gtk::Window* sketch = nullptr;
      ASSERT_TRUE(pumpUntil([&] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
          if (w->get_title() == "Sketch" && w->get_mapped()) sketch = w;
        }
        return sketch != nullptr;
      }));
      settle();
      // The code and its line numbers, drawn by the source view rather than by labels: the
      // darkest ink of the page reads on it.
      const Rendering shot(*sketch);
      const Rgba page = shot.mostCommon(0, 0, shot.width, shot.height);
      const Rgba ink = shot.strongest(0, 0, shot.width, shot.height, page);
      EXPECT_GE(contrastRatio(ink, page), TEXT) << hex(ink) << " on " << hex(page);
      // Each syntax colour of the editor's scheme, on its own background or the page.
      auto* view = testing::findNamed<Gsv::View>(*sketch, "large-sketch-editor");
      ASSERT_NE(view, nullptr);
      // The view lends its buffer, the buffer its scheme and the scheme its styles: read them
      // through the C API, which takes no reference.
      GtkSourceStyleScheme* scheme = gtk_source_buffer_get_style_scheme(
          GTK_SOURCE_BUFFER(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view->gobj()))));
      ASSERT_NE(scheme, nullptr);
      for (const char* name : {"def:comment", "def:constant", "def:identifier", "def:statement",
                               "def:type", "def:preprocessor", "def:string", "bracket-match"}) {
        SCOPED_TRACE(name);
        GtkSourceStyle* style = gtk_source_style_scheme_get_style(scheme, name);
        ASSERT_NE(style, nullptr);
        gboolean foregroundSet = FALSE, backgroundSet = FALSE;
        gchar* foreground = nullptr;
        gchar* background = nullptr;
        g_object_get(style, "foreground-set", &foregroundSet, "foreground", &foreground,
                     "background-set", &backgroundSet, "background", &background, nullptr);
        Rgba fg, bg = page;
        const bool readFg = foregroundSet && foreground && parseColour(foreground, fg);
        const bool readBg = !backgroundSet || (background && parseColour(background, bg));
        g_free(foreground);
        g_free(background);
        if (!foregroundSet) continue;
        ASSERT_TRUE(readFg && readBg);
        EXPECT_GE(contrastRatio(fg, bg), TEXT) << hex(fg) << " on " << hex(bg);
      }
      sketch->hide();
    }
  }
}

// On a 1366 px screen the inspector narrows and the longest range warnings take two lines:
// they break after the dash, never between a number and its unit.
using NarrowWindow = Contrast;
TEST_F(NarrowWindow, RangeWarningBreaksAfterItsDash) {
  window->resize(1366, 768);
  ASSERT_TRUE(
      pumpUntil([&] { return layout().inspector().get_allocated_width() == INSPECTOR_NARROWEST; }));
  struct Case {
    const char* type;
    double ohms;
    const char* range;
  };
  const Case cases[] = {{"forcesensor", 50, "200 \u03a9\u201310 M\u03a9"},
                        {"photodiode", 20, "1 k\u03a9\u201310 M\u03a9"},
                        {"thermistor", 20, "100 \u03a9\u20131 M\u03a9"}};
  double now = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string battery = store.addComponent("battery", 120, 120);
    const std::string part = store.addComponent(c.type, 280, 120);
    const auto& parts = *store.getState().components;
    const Component& b = *parts[parts.size() - 2];
    const Component& p = *parts.back();
    store.addWire(b.terminals[1].id, p.terminals[0].id);
    store.addWire(p.terminals[1].id, b.terminals[0].id);
    store.setProperty(part, "resistance", Json(c.ohms));
    store.selectComponent(part);
    store.tickSimulation(now += 100);
    pumpFor(50);
    auto* warning = testing::findNamed<Gtk::Label>(layout().inspector(), "range-warning");
    ASSERT_NE(warning, nullptr);
    ASSERT_TRUE(warning->get_mapped());
    Glib::RefPtr<Pango::Layout> lines = warning->get_layout();
    ASSERT_EQ(lines->get_line_count(), 2);
    EXPECT_EQ(warning->get_text().raw().substr(lines->get_line(1)->get_start_index()),
              std::string("valid: ") + c.range);
    store.deleteComponent(part);
    store.deleteComponent(battery);
  }
}

// On a small screen the canvas area scrolls: its scroll bars' trough is the band's colour, no
// light strip beside a dark canvas, and the slider stands out from it.
TEST_F(Contrast, ScrollBarsBesideTheCanvasFollowTheTheme) {
  window->resize(1280, 720);
  Gtk::Scrollbar& bar = *layout().canvasArea().get_vscrollbar();
  ASSERT_TRUE(pumpUntil([&] { return bar.get_mapped() && bar.get_allocated_height() > 100; }));
  for (std::string_view theme : THEMES) {
    SCOPED_TRACE(std::string(theme));
    applyTheme(std::string(theme));
    settle();
    const Rendering shot(bar, Source::Drawn);
    const Rgba trough = shot.mostCommon(0, 0, shot.width, shot.height);
    const Rgba slider = shot.strongest(0, 0, shot.width, shot.height, trough);
    EXPECT_GE(contrastRatio(slider, trough), STROKE) << hex(slider) << " on " << hex(trough);
    if (theme == "light") continue;
    const Rendering band(layout().canvasArea(), Source::Drawn);
    EXPECT_EQ(hex(trough), hex(band.mostCommon(0, 0, band.width, band.height)));
  }
}

// The plot of a board, its resistor and its LED: each lane's title, legend and values, and the
// time labels, read at 4.5:1, and the traces stand out at 3:1 from the plot's background.
TEST_F(Contrast, PlotTextsAndTracesInEveryTheme) {
  testing::BlinkCircuit blink;
  store.importCircuit(blink.builder.components(), blink.builder.wires());
  PlotSelection& plots = layout().plots();
  for (const ComponentPtr& part : {blink.led, blink.resistor, blink.board}) {
    ASSERT_TRUE(plots.set(part->id, true));
  }
  PlotPanel& panel = layout().plotPanel();
  ASSERT_TRUE(pumpUntil(
      [&] {
        return panel.get_mapped() && layout().canvas().history().getState().snapshots->size() >= 12;
      },
      10000));
  layout().canvas().simulationTimer().stop();
  constexpr int SCALE = 4;  // every stroke of a letter covers whole pixels of its colour
  for (std::string_view theme : THEMES) {
    SCOPED_TRACE(std::string(theme));
    applyTheme(std::string(theme));
    settle();
    const Rendering shot(panel, Source::Drawn, SCALE);
    const int width = panel.get_allocated_width();
    const int height = panel.get_allocated_height();
    const PlotArea area = plotArea(width, height);
    const Rgba background = shot.mostCommon(0, 0, width, height);
    auto expectText = [&](const char* what, int x0, int y0, int x1, int y1) {
      SCOPED_TRACE(what);
      const Rgba ink = shot.strongest(x0, y0, x1, y1, background);
      EXPECT_GE(contrastRatio(ink, background), TEXT) << hex(ink) << " on " << hex(background);
    };
    const int left = int(area.left), right = int(area.right);
    expectText("time labels", left - 20, int(area.bottom) + 2, width, height);
    const double laneHeight = (area.bottom - area.top) / 3;
    for (int lane = 0; lane < 3; ++lane) {
      SCOPED_TRACE(lane);
      const int laneTop = int(std::round(area.top + laneHeight * lane));
      const int top = laneTop + 15;
      const int bottom = int(std::round(laneTop + laneHeight - 4));
      expectText("title", left + 2, laneTop, left + 60, top - 1);
      if (lane == 2) {  // the board's lane: a logic trace per pin, headed by the pin's name
        expectText("pin", 0, top, left - 2, bottom);
        continue;
      }
      expectText("upper value", 0, top - 6, left - 2, top + 6);
      expectText("lower value", 0, bottom - 6, left - 2, bottom + 6);
      expectText("\"voltage\"", right - 44, laneTop + 1, right - 2, top - 1);
      expectText("\"current\"", right - 96, laneTop + 1, right - 54, top - 1);
      expectText("upper volts", right + 2, top - 6, width, top + 6);
      expectText("lower volts", right + 2, bottom - 6, width, bottom + 6);
      // The traces: every colour that covers a stretch of the lane besides its background and
      // grid lines (the current, the voltage where it shows beside it).
      std::map<std::string, int> counts;
      // The time axis's line under the lanes is drawn in the grid colour.
      const Rgba grid =
          shot.mostCommon(left + 1, int(area.bottom), right - 1, int(area.bottom) + 1);
      for (int y = top * SCALE; y < bottom * SCALE; ++y) {
        for (int x = (left + 1) * SCALE; x < (right - 1) * SCALE; ++x) {
          const Rgba c = shot.at(x, y);
          if (hex(c) != hex(background) && hex(c) != hex(grid)) ++counts[hex(c)];
        }
      }
      int traces = 0;
      for (const auto& [colour, count] : counts) {
        if (count < 20 * SCALE * SCALE) continue;  // the edges of the strokes
        ++traces;
        Rgba trace;
        ASSERT_TRUE(parseColour(colour, trace));
        EXPECT_GE(contrastRatio(trace, background), STROKE) << colour << " on " << hex(background);
      }
      EXPECT_GE(traces, 1);
    }
  }
}

}  // namespace
}  // namespace sparkbench
