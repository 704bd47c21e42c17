/*
 * Edits one component's "code" property through a single source buffer that the inline view and
 * the large window share. Typing goes from the buffer's changed signal through onChanged into the
 * store, inside a transaction that ends when a view loses focus. The other way, showCode replaces
 * the text with showing_ set, so it is not written back. The constructor leaves the buffer empty
 * until showCode fills it. showError keeps the message and marks its line in the buffer, so both
 * views show the dot.
 */
#include "ui/sketchEditor.hpp"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/general.h>
#include <gdkmm/pixbuf.h>
#include <gtksourceviewmm/init.h>
#include <gtksourceviewmm/languagemanager.h>
#include <gtksourceviewmm/markattributes.h>
#include <pangomm/fontmetrics.h>

#include <charconv>
#include <cmath>

#include "lib/records/valueLabels.hpp"
#include "ui/sketchColours.hpp"

namespace sparkbench {
namespace {

constexpr int INNER_V = 4;  // the text area's inner spacing: 0.25 rem by 0.5 rem
constexpr int INNER_H = 8;
constexpr int MARK_SIZE = 12;
constexpr int LARGE_EDITOR_WIDTH = 760;
constexpr int LARGE_EDITOR_HEIGHT = 560;

void initSourceView() {
  // The static's initialiser runs Gsv::init once, however many editors are built.
  static const bool done = [] {
    Gsv::init();
    return true;
  }();
  (void)done;
}

// The margin mark of the error line: a red dot, drawn here so no icon theme is needed.
Glib::RefPtr<Gdk::Pixbuf> errorDot() {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, MARK_SIZE, MARK_SIZE);
  auto cr = Cairo::Context::create(surface);
  // The radius is 12 / 2 - 1.5 = 4.5 pixels, which leaves 1.5 clear on each side.
  cr->arc(MARK_SIZE / 2.0, MARK_SIZE / 2.0, MARK_SIZE / 2.0 - 1.5, 0, 2 * M_PI);
  cr->set_source_rgb(0xe4 / 255.0, 0x00 / 255.0, 0x14 / 255.0);
  cr->fill();
  return Gdk::Pixbuf::create(surface, 0, 0, MARK_SIZE, MARK_SIZE);
}

}  // namespace

std::optional<int> sketchErrorLine(std::string_view error) {
  constexpr std::string_view prefix = "Line ";
  if (!error.starts_with(prefix)) return std::nullopt;
  error.remove_prefix(prefix.size());
  int line = 0;
  auto [stop, failure] = std::from_chars(error.data(), error.data() + error.size(), line);
  if (failure != std::errc() || stop == error.data() || line < 1) return std::nullopt;
  // The end is tested before *stop is read, since a string_view need not have a character after
  // its last one.
  if (stop == error.data() + error.size() || *stop != ':') return std::nullopt;
  return line;
}

SketchEditor::SketchEditor(CircuitStore& store, std::string componentId)
    : store_(store),
      componentId_(std::move(componentId)),
      buffer_((initSourceView(), Gsv::Buffer::create())),
      view_(buffer_),
      transaction_(store) {
  get_style_context()->add_class("sketch-editor");
  set_name("sketch-box");
  set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);

  // Without a "cpp" definition the editor still works, as plain text.
  if (auto language = Gsv::LanguageManager::get_default()->get_language("cpp")) {
    buffer_->set_language(language);
  }
  buffer_->set_highlight_syntax(true);
  if (auto scheme = sketchStyleScheme()) buffer_->set_style_scheme(scheme);
  buffer_->set_highlight_matching_brackets(true);

  setUpView(view_);
  view_.set_name("sketch-editor");
  view_.get_accessible()->set_name("Sketch");

  add(view_);
  buffer_->signal_changed().connect([this] { onChanged(); });
  // A theme or font change alters the row height, so the size is worked out again.
  view_.signal_style_updated().connect([this] { fitRows(); });
  fitRows();
}

void SketchEditor::setUpView(Gsv::View& view) {
  view.get_style_context()->add_class("monospace");
  view.set_wrap_mode(Gtk::WRAP_NONE);
  view.set_show_line_numbers(true);
  view.set_show_line_marks(true);
  view.set_auto_indent(true);
  view.set_tab_width(2);
  view.set_top_margin(INNER_V);
  view.set_bottom_margin(INNER_V);
  view.set_left_margin(INNER_H);
  view.set_right_margin(INNER_H);
  // Code is not prose: no spelling marks, no automatic capitals or word completion.
  view.set_input_hints(Gtk::INPUT_HINT_NO_SPELLCHECK | Gtk::INPUT_HINT_NO_EMOJI);
  view.set_input_purpose(Gtk::INPUT_PURPOSE_FREE_FORM);

  auto errorMark = Gsv::MarkAttributes::create();
  errorMark->set_background(Gdk::RGBA("#ffe2e2"));
  errorMark->set_pixbuf(errorDot());
  // The tooltip reads error_ when it is asked for, so a later message needs no new attributes.
  errorMark->signal_query_tooltip_text().connect(
      [this](const Glib::RefPtr<Gsv::Mark>&) { return Glib::ustring(error_.value_or("")); });
  view.set_mark_attributes(SKETCH_ERROR_MARK, errorMark, 0);
  // One stretch of typing is one step of the circuit's undo, in either view.
  view.signal_focus_out_event().connect(
      [this](GdkEventFocus*) {
        transaction_.end();
        // False lets the view's own focus handling run as well.
        return false;
      },
      false);
}

// The window is built on the first call and reused after that. Its view takes the same buffer, so
// text and error mark need no copying between the two.
void SketchEditor::openLargeEditor() {
  if (!large_) {
    large_ = std::make_unique<Gtk::Window>();
    large_->set_title("Sketch");
    large_->set_default_size(LARGE_EDITOR_WIDTH, LARGE_EDITOR_HEIGHT);
    large_->get_style_context()->add_class("sketch-window");
    // Outside a window get_toplevel returns some other widget; the cast then gives null and no
    // parent is set.
    if (auto* main = dynamic_cast<Gtk::Window*>(get_toplevel())) large_->set_transient_for(*main);
    largeView_ = std::make_unique<Gsv::View>(buffer_);
    setUpView(*largeView_);
    largeView_->set_name("large-sketch-editor");
    largeView_->get_accessible()->set_name("Sketch");
    largeScroller_.get_style_context()->add_class("sketch-editor");
    largeScroller_.set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
    largeScroller_.set_shadow_type(Gtk::SHADOW_NONE);
    largeScroller_.add(*largeView_);
    large_->add(largeScroller_);
    large_->show_all();
  }
  large_->present();
  largeView_->grab_focus();
}

void SketchEditor::fitRows() {
  // Ten rows of the editor's own font, plus its inner spacing and the one-pixel border.
  Pango::FontMetrics metrics =
      view_.get_pango_context()->get_metrics(view_.get_style_context()->get_font());
  // Pango measures in units of 1/PANGO_SCALE pixel.
  const double lineHeight =
      static_cast<double>(metrics.get_ascent() + metrics.get_descent()) / PANGO_SCALE;
  // Rounding up once, after multiplying, keeps the last row whole: a line height of 17.25 gives
  // 173 + 8 + 2 = 183 pixels.
  const int height = static_cast<int>(std::ceil(lineHeight * ROWS)) + 2 * INNER_V + 2;
  set_size_request(-1, height);
}

void SketchEditor::onChanged() {
  if (showing_) return;
  // Begun before the write, so that the write belongs to the transaction.
  transaction_.begin();
  store_.setProperty(componentId_, "code", Json(buffer_->get_text().raw()));
}

void SketchEditor::showCode(const Component& component) {
  const std::string code = stringProperty(component, "code", "");
  // Text that already matches is left alone, because set_text would lose the cursor and selection.
  if (buffer_->get_text().raw() == code) return;
  // set_text emits the changed signal before it returns, so the flag must cover the call or
  // onChanged would store the text again.
  showing_ = true;
  buffer_->begin_not_undoable_action();
  buffer_->set_text(code);
  buffer_->end_not_undoable_action();
  showing_ = false;
  showError(error_);  // the old text's mark went with it
}

void SketchEditor::showError(const std::optional<std::string>& error) {
  buffer_->remove_source_marks(buffer_->begin(), buffer_->end(), SKETCH_ERROR_MARK);
  // showCode passes error_ itself, which this assignment leaves as it is.
  error_ = error;
  std::optional<int> line = error_ ? sketchErrorLine(*error_) : std::nullopt;
  // A line past the end gets no mark, but error_ is kept, so showCode tries again when new text
  // arrives.
  if (!line || *line > buffer_->get_line_count()) return;
  // Through the C call: the buffer owns the new mark, and the C++ wrapper of this call would
  // drop a reference it never took.
  Gtk::TextIter start = buffer_->get_iter_at_line(*line - 1);
  gtk_source_buffer_create_source_mark(buffer_->gobj(), nullptr, SKETCH_ERROR_MARK, start.gobj());
}

// Asks the buffer line by line instead of parsing error_, so the answer is where the mark now
// stands, counted from 1.
std::optional<int> SketchEditor::markedLine() const {
  for (int line = 0; line < buffer_->get_line_count(); ++line) {
    GSList* marks = gtk_source_buffer_get_source_marks_at_line(
        const_cast<GtkSourceBuffer*>(buffer_->gobj()), line, SKETCH_ERROR_MARK);
    const bool marked = marks != nullptr;
    // The caller owns the list but not the marks in it, so just the list is freed, before either
    // way out of the loop.
    g_slist_free(marks);
    if (marked) return line + 1;
  }
  return std::nullopt;
}

}  // namespace sparkbench
