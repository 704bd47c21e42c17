/*
 * Takes a chosen file from data URL to imported circuit. The chooser hands its result to
 * takePhoto, which relabels the photo by its bytes, shows a scaled preview and sends it under a
 * new request number; the answer or an error message then lands in the dialog's fields, and
 * importAnswer moves a held answer into the store. refresh derives what is visible from those
 * fields, so handlers change them first and call it afterwards. Callbacks that can outlive the
 * dialog check its life flag before touching a member, and answers also check their request
 * number.
 */
#include "assistant/photoImportDialog.hpp"

#include <atkmm/object.h>
#include <gdkmm/pixbufloader.h>
#include <glib.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "assistant/client/assistantEndpoints.hpp"
#include "assistant/client/imageSignature.hpp"
#include "assistant/client/serviceText.hpp"
#include "ui/dialogPanel.hpp"
#include "ui/wrapLabel.hpp"

namespace sparkbench {

namespace {

constexpr int PANEL_PADDING = 16;  // 1 rem
constexpr int BORDER = 1;
// The room left between the padding and border of both sides: 480 - 32 - 2 = 446 pixels. A wider
// picture would push the panel wider, as it does not scroll sideways.
constexpr int PREVIEW_MAX_WIDTH = PHOTO_PANEL_WIDTH - 2 * PANEL_PADDING - 2 * BORDER;

// Wraps at the panel's width, not at the text's natural one.
Gtk::Label& wrapped(Gtk::Label& label, const char* cssClass) {
  return wrapLabel(label, cssClass, WrapWidth::Filling);
}

// The bytes of a base64 data URL, or nothing for any other kind of URL.
std::optional<std::string> dataUrlBytes(const std::string& dataUrl) {
  static constexpr std::string_view MARKER = ";base64,";
  if (dataUrl.rfind("data:", 0) != 0) return std::nullopt;
  const std::size_t marker = dataUrl.find(MARKER);
  if (marker == std::string::npos) return std::nullopt;
  gsize length = 0;
  guchar* decoded = g_base64_decode(dataUrl.c_str() + marker + MARKER.size(), &length);
  // The length has to come from the decoder, because picture bytes can contain zeros. The string
  // takes its own copy, so the GLib buffer can be freed right after.
  std::string bytes(reinterpret_cast<const char*>(decoded), length);
  g_free(decoded);
  return bytes;
}

// The chosen file's data URL with the media type its bytes show, or nothing when they are not
// a picture of a kind that can be sent.
std::optional<std::string> photoDataUrl(const std::string& chosen) {
  const std::optional<std::string> bytes = dataUrlBytes(chosen);
  if (!bytes) return std::nullopt;
  const std::optional<std::string> type = imageMediaType(*bytes);
  if (!type) return std::nullopt;
  // Only the declared type is replaced; the encoded bytes are reused as they are. With a detected
  // type of image/png, "data:text/plain;base64,iVBO" becomes "data:image/png;base64,iVBO". The
  // search cannot fail here, since dataUrlBytes has already found the same marker.
  return "data:" + *type + chosen.substr(chosen.find(";base64,"));
}

}  // namespace

std::string photoImportErrorMessage(const AiError& error) {
  const auto* answered = std::get_if<ApiError>(&error);
  // An error that holds no ApiError means the service gave no answer of its own, so it is reported
  // as unreachable before any code is compared.
  if (answered == nullptr) return AI_UNREACHABLE_MESSAGE;
  if (answered->code == RATE_LIMITED_CODE) return RATE_LIMITED_MESSAGE;
  if (answered->code == AI_INVALID_RESPONSE_CODE) return PHOTO_UNCLEAR_MESSAGE;
  return PHOTO_FAILED_MESSAGE;
}

std::string unusableReconstructionMessage(const Json& answer) {
  // Counts defensively, because this answer has already failed to parse: anything that is not an
  // object, a missing key or a value that is not an array counts as 0 and so falls through to the
  // general message.
  const auto entries = [&](const char* key) -> std::size_t {
    if (!answer.is_object()) return 0;
    const auto it = answer.find(key);
    return it != answer.end() && it->is_array() ? it->size() : 0;
  };
  // Exactly the maximum is still within bounds. When both lists are too long, the parts are the
  // ones reported.
  if (entries("components") > MAX_RECONSTRUCTED_COMPONENTS) {
    return "The photo's circuit has more parts than Sparkbench can import (" +
           std::to_string(MAX_RECONSTRUCTED_COMPONENTS) + ").";
  }
  if (entries("connections") > MAX_RECONSTRUCTED_CONNECTIONS) {
    return "The photo's circuit has more connections than Sparkbench can import (" +
           std::to_string(MAX_RECONSTRUCTED_CONNECTIONS) + ").";
  }
  return PHOTO_UNCLEAR_MESSAGE;
}

std::string foundLine(const ReconstructedCircuit& answer) {
  return "Found " + std::to_string(answer.components.size()) + " component(s), " +
         std::to_string(answer.connections.size()) + " connection(s)";
}

Glib::RefPtr<Gdk::Pixbuf> previewOfDataUrl(const std::string& dataUrl, int maxWidth, int maxHeight,
                                           std::uint64_t maxPixels) {
  const std::optional<std::string> bytes = dataUrlBytes(dataUrl);
  if (!bytes || bytes->empty()) return {};
  try {
    auto loader = Gdk::PixbufLoader::create();
    bool refused = false;
    // The size is known once the header is read, before any pixel is decoded: scale there, and
    // give up on pictures too large to decode at all (a size of 0 stops the loader).
    loader->signal_size_prepared().connect([&](int width, int height) {
      // Multiplied in 64 bits, since a header may claim sizes whose product overflows an int:
      // 100000 x 100000 is 10,000,000,000.
      const auto pixels = static_cast<std::uint64_t>(std::max(width, 0)) *
                          static_cast<std::uint64_t>(std::max(height, 0));
      if (width <= 0 || height <= 0 || pixels > maxPixels) {
        refused = true;
        loader->set_size(0, 0);
        return;
      }
      // The tighter side decides, and the 1.0 prevents enlarging. A 4000 x 3000 photo in a 446 x
      // 192 box gives min(1, 0.1115, 0.064) = 0.064, so 256 x 192.
      const double scale = std::min(
          {1.0, static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height});
      // A very long, thin picture could round to nothing: 10000 x 10 at 0.0446 gives a height of
      // 0.446, which rounds to 0. The floor of 1 matters because a size of 0 would stop the
      // loader.
      loader->set_size(std::max(1, static_cast<int>(std::lround(width * scale))),
                       std::max(1, static_cast<int>(std::lround(height * scale))));
    });
    loader->write(reinterpret_cast<const guint8*>(bytes->data()), bytes->size());
    loader->close();
    // Refusal is tracked by its own flag, so the result is null whether or not the stopped loader
    // also throws.
    if (refused) return {};
    return loader->get_pixbuf();
  } catch (const Glib::Error&) {
    return {};
  }
}

PhotoImportDialog::PhotoImportDialog(AssistantApi& api, CircuitStore& store, FileInput& files,
                                     std::function<void()> close)
    : api_(api), store_(store), files_(files), onClose_(std::move(close)) {
  get_style_context()->add_class("dialog-panel");
  get_style_context()->add_class("photo-panel");
  set_name("photo-import-dialog");
  set_size_request(PHOTO_PANEL_WIDTH, -1);
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);

  buildDialogHeader(header_, title_, close_, onClose_);
  close_.set_valign(Gtk::ALIGN_CENTER);
  content_.pack_start(header_, Gtk::PACK_SHRINK);

  content_.pack_start(wrapped(note_, "photo-note"), Gtk::PACK_SHRINK);

  choose_.get_style_context()->add_class("photo-choose");
  choose_.signal_clicked().connect([this] { choosePhoto(); });
  fileName_.get_style_context()->add_class("photo-file-name");
  fileName_.set_ellipsize(Pango::ELLIPSIZE_MIDDLE);
  fileName_.set_xalign(0);
  fileRow_.pack_start(choose_, Gtk::PACK_SHRINK);
  fileRow_.pack_start(fileName_, Gtk::PACK_EXPAND_WIDGET);
  content_.pack_start(fileRow_, Gtk::PACK_SHRINK);

  preview_.get_style_context()->add_class("photo-preview");
  preview_.set_halign(Gtk::ALIGN_START);
  previewImage_.get_accessible()->set_name(PHOTO_PREVIEW_TEXT);
  previewText_.get_style_context()->add_class("photo-preview-text");
  previewBox_.pack_start(previewImage_, Gtk::PACK_SHRINK);
  previewBox_.pack_start(previewText_, Gtk::PACK_SHRINK);
  preview_.add(previewBox_);
  content_.pack_start(preview_, Gtk::PACK_SHRINK);

  content_.pack_start(wrapped(analyzing_, "photo-analyzing"), Gtk::PACK_SHRINK);
  content_.pack_start(wrapped(error_, "photo-error"), Gtk::PACK_SHRINK);

  emptyBox_.get_style_context()->add_class("photo-empty-box");
  emptyBox_.pack_start(wrapped(emptyText_, "photo-empty-text"), Gtk::PACK_SHRINK);
  emptyBox_.pack_start(wrapped(emptyNotes_, "photo-empty-notes"), Gtk::PACK_SHRINK);
  content_.pack_start(emptyBox_, Gtk::PACK_SHRINK);

  foundBox_.get_style_context()->add_class("photo-found-box");
  foundBox_.pack_start(wrapped(found_, "photo-found"), Gtk::PACK_SHRINK);
  foundBox_.pack_start(wrapped(foundNotes_, "photo-found-notes"), Gtk::PACK_SHRINK);
  import_.get_style_context()->add_class("photo-import");
  import_.set_halign(Gtk::ALIGN_START);
  import_.signal_clicked().connect([this] { importAnswer(); });
  foundBox_.pack_start(import_, Gtk::PACK_SHRINK);
  content_.pack_start(foundBox_, Gtk::PACK_SHRINK);

  content_.pack_start(wrapped(imported_, "photo-imported"), Gtk::PACK_SHRINK);
  content_.pack_start(wrapped(importNotes_, "photo-import-notes"), Gtk::PACK_SHRINK);

  content_.get_style_context()->add_class("photo-content");
  add(content_);
  // A box cannot scroll by itself, so add() wraps it in a viewport; the child found here is that
  // viewport, whose own frame is removed.
  if (auto* viewport = dynamic_cast<Gtk::Viewport*>(get_child())) {
    viewport->set_shadow_type(Gtk::SHADOW_NONE);
  }
  // Has to run before the flags below are set. show_all skips a widget marked no-show-all together
  // with its children, so the fixed contents of the hidden boxes, such as the import button, would
  // otherwise stay invisible once their box is shown.
  show_all();
  // These come and go with the state; the dialog layer's showing of the panel leaves them be.
  for (Gtk::Widget* shifting : std::initializer_list<Gtk::Widget*>{
           &preview_, &previewImage_, &previewText_, &analyzing_, &error_, &emptyBox_, &emptyNotes_,
           &foundBox_, &foundNotes_, &imported_, &importNotes_}) {
    shifting->set_no_show_all(true);
  }
  refresh();

  // At most 80 % of the window's height, also after the window is resized.
  signal_hierarchy_changed().connect([this](Gtk::Widget*) {
    // Dropping the old connection first keeps at most one window observed when the panel is moved.
    // Once it is out of a window there is no real toplevel, and nothing is connected.
    windowResized_.disconnect();
    auto* window = dynamic_cast<Gtk::Window*>(get_toplevel());
    if (window == nullptr || !window->get_is_toplevel()) return;
    windowResized_ =
        window->signal_size_allocate().connect([this](Gtk::Allocation&) { fitToWindow(); });
    fitToWindow();
  });
}

PhotoImportDialog::~PhotoImportDialog() {
  *alive_ = false;
  // The window can outlive the dialog, and the connected lambda holds a plain this pointer;
  // destroying a sigc::connection does not disconnect it.
  windowResized_.disconnect();
}

void PhotoImportDialog::fitToWindow() {
  // As tall as the content at the panel's width (wrapped text measured for that width), up to
  // 80 % of the window; beyond that the panel scrolls.
  Gtk::Widget* window = get_toplevel();
  // Outside a window, get_toplevel returns the widget itself, so there is no height to take a
  // share of.
  if (window == nullptr || window == this) return;
  const int limit = static_cast<int>(window->get_allocated_height() * PHOTO_PANEL_MAX_SHARE);
  if (limit <= 0) return;
  int minimum = 0;
  int natural = 0;
  content_.get_preferred_height_for_width(PHOTO_PANEL_WIDTH, minimum, natural);
  const int height = std::min(natural, limit);
  // This also runs from the window's size allocation, and setting a content height asks for a new
  // layout. Skipping unchanged values lets that settle. In a window 1000 high the limit is 800:
  // content of 500 gives a panel of 500, content of 900 gives 800 and scrolls.
  if (height != get_min_content_height() || limit != get_max_content_height()) {
    set_min_content_height(-1);  // so that the maximum never falls below the old minimum
    set_max_content_height(limit);
    set_min_content_height(height);
  }
}

void PhotoImportDialog::choosePhoto() {
  std::weak_ptr<bool> alive = alive_;
  const FileTypeFilter images{"Images", {}, {"image/*"}, MAX_PHOTO_BYTES};
  files_.chooseFile(PHOTO_CHOOSER_TITLE, images, FileReadMode::DataUrl,
                    [this, alive](FileChoice choice) {
                      const auto living = alive.lock();
                      if (!living || !*living) return;
                      takePhoto(std::move(choice));
                    });
}

void PhotoImportDialog::takePhoto(FileChoice choice) {
  switch (choice.status) {
    case FileChoice::Status::Cancelled:
      return;
    case FileChoice::Status::TooLarge:
      // Refused before it was read: what was shown before stays.
      errorMessage_ = PHOTO_TOO_LARGE_MESSAGE;
      refresh();
      return;
    case FileChoice::Status::Failed:
      errorMessage_ = PHOTO_FAILED_MESSAGE;
      answer_.reset();
      importedDone_ = false;
      // Request numbers start at 1, so 0 matches none of them: an answer still on its way for the
      // earlier photo will be dropped.
      analyzingRequest_ = 0;
      refresh();
      return;
    case FileChoice::Status::Read:
      break;
  }
  // A file that is not a picture, whatever its name says (typed into the chooser past its
  // filter, renamed, empty or cut off), is not sent at all; what was shown before stays.
  const std::optional<std::string> photo = photoDataUrl(choice.contents);
  if (!photo) {
    errorMessage_ = PHOTO_FAILED_MESSAGE;
    refresh();
    return;
  }
  errorMessage_.clear();
  answer_.reset();
  importedDone_ = false;
  fileName_.set_text(choice.name);
  showPreview(*photo);
  // Each photo sent gets a higher number. If photo 2 is chosen while request 1 is pending, answer
  // 1 finds 2 in analyzingRequest_ and is ignored, and the dialog keeps analyzing until answer 2
  // arrives. The number is stored before the call, so the callback can rely on it.
  const std::uint64_t request = ++lastRequest_;
  analyzingRequest_ = request;
  refresh();

  std::weak_ptr<bool> alive = alive_;
  apiReconstructCircuit(api_, *photo, [this, alive, request](ApiResult result) {
    const auto living = alive.lock();
    // An answer for a photo that has since been replaced is not this photo's circuit.
    if (!living || !*living || request != analyzingRequest_) return;
    analyzingRequest_ = 0;
    if (result.error) {
      errorMessage_ = photoImportErrorMessage(*result.error);
    } else if (ReadResult<ReconstructedCircuit> read = readReconstructedCircuit(result.body)) {
      answer_ = std::move(*read.value);
    } else {
      errorMessage_ = unusableReconstructionMessage(result.body);
    }
    refresh();
  });
}

void PhotoImportDialog::showPreview(const std::string& dataUrl) {
  hasPreview_ = true;
  Glib::RefPtr<Gdk::Pixbuf> picture =
      previewOfDataUrl(dataUrl, PREVIEW_MAX_WIDTH, PHOTO_PREVIEW_MAX_HEIGHT);
  if (picture) {
    previewImage_.set(picture);
  } else {
    // Removes the previous photo's picture, so it cannot remain beside the replacement text.
    previewImage_.clear();
  }
  previewImage_.set_visible(static_cast<bool>(picture));
  previewText_.set_visible(!picture);
}

void PhotoImportDialog::importAnswer() {
  // Keeps a second call from adding the same circuit again; only a newly accepted photo resets
  // importedDone_.
  if (!answer_ || importedDone_) return;
  ImportedCircuit circuit = reconstructionToCircuit(*answer_);
  placeClearOf(circuit, *store_.getState().components);
  // The circuit must still be whole here, because the next call moves its parts and wires out. Its
  // notes are not moved and are read afterwards.
  noteUnconnectedParts(circuit);
  store_.importCircuit(std::move(circuit.components), std::move(circuit.wires));
  importedDone_ = true;
  // What was left out or needs the learner's hand, under the confirmation.
  std::string notes;
  for (const std::string& note : circuit.notes) notes += (notes.empty() ? "" : "\n") + note;
  setWrappedText(importNotes_, cleanServiceText(notes, SHOWN_TEXT_LIMIT));
  importNotes_.set_visible(!notes.empty());
  refresh();
}

void PhotoImportDialog::refresh() {
  preview_.set_visible(hasPreview_);
  analyzing_.set_visible(analyzing());
  error_.set_text(errorMessage_);
  error_.set_visible(!errorMessage_.empty());

  // The answer is kept after the import, so its presence alone does not mean there is something
  // left to import.
  const bool pending = answer_ && !importedDone_;
  const bool empty = pending && answer_->components.empty();
  const std::string notes = answer_ && answer_->notes ? *answer_->notes : std::string();
  emptyBox_.set_visible(empty);
  // Compares the service's raw text, not the cleaned text on the labels, so both labels are
  // rewritten only when the remark changes.
  if (notes != shownNotes_) {
    shownNotes_ = notes;
    setWrappedText(emptyNotes_, cleanServiceText(notes, SHOWN_TEXT_LIMIT));
    setWrappedText(foundNotes_, cleanServiceText(notes, SHOWN_TEXT_LIMIT));
  }
  emptyNotes_.set_visible(empty && !notes.empty());
  foundBox_.set_visible(pending && !empty);
  if (answer_) found_.set_text(foundLine(*answer_));
  foundNotes_.set_visible(pending && !empty && !notes.empty());
  imported_.set_visible(importedDone_);
  // Only hides: importAnswer is what shows these notes, and a new photo must not leave the last
  // import's notes standing.
  if (!importedDone_) importNotes_.hide();
  // Comes last because the height is measured from the widgets that are visible now.
  fitToWindow();
}

}  // namespace sparkbench
