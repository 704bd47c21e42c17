// The dialog behind the toolbar's "Import from Photo" button. The learner chooses a photo of a
// real circuit; it is checked against the size limit before it is read, shown as a preview and
// sent to the assistant service, whose proposed parts and connections can then be imported into
// the circuit being edited as one undo step. Everything but the import goes with the dialog.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "assistant/client/apiRequest.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/photoImport.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

inline constexpr const char* PHOTO_IMPORT_TITLE = "Import from Photo";
inline constexpr const char* PHOTO_IMPORT_NOTE =
    "Photograph a real breadboard circuit and the AI will try to rebuild it here. This is "
    "genuinely hard for any model \u2014 expect to fix up connections it gets wrong, especially "
    "on busy or poorly-lit photos.";
inline constexpr const char* CHOOSE_PHOTO_LABEL = "Choose Photo\u2026";
inline constexpr const char* NO_PHOTO_CHOSEN = "No file chosen";
inline constexpr const char* PHOTO_CHOOSER_TITLE = "Choose a Circuit Photo";
inline constexpr const char* PHOTO_PREVIEW_TEXT = "Uploaded circuit photo";
inline constexpr const char* ANALYZING_PHOTO_TEXT = "Analyzing photo\u2026";
inline constexpr const char* PHOTO_TOO_LARGE_MESSAGE =
    "That image is too large \u2014 try a smaller photo (under 6MB).";
inline constexpr const char* PHOTO_UNCLEAR_MESSAGE =
    "The AI's response couldn't be understood. Try a clearer photo.";
inline constexpr const char* PHOTO_FAILED_MESSAGE =
    "Could not reconstruct a circuit from that photo. Please try again.";
inline constexpr const char* NO_CIRCUIT_FOUND_TEXT =
    "Didn\u2019t find a recognizable circuit in that photo.";
inline constexpr const char* IMPORT_INTO_CIRCUIT_LABEL = "Import into circuit";
inline constexpr const char* PHOTO_IMPORTED_TEXT =
    "\u2705 Imported \u2014 check the canvas and fix up anything that looks wrong.";
inline constexpr int PHOTO_PANEL_WIDTH = 480;         // 30 rem
inline constexpr int PHOTO_PREVIEW_MAX_HEIGHT = 192;  // 12 rem
inline constexpr double PHOTO_PANEL_MAX_SHARE = 0.8;  // of the window's height
// A preview of more pixels than this is not decoded (the photo is still sent): its decoding
// alone could take hundreds of megabytes.
inline constexpr std::uint64_t MAX_PREVIEW_PIXELS = 40'000'000;

// The message for a failed reconstruction request.
std::string photoImportErrorMessage(const AiError& error);
// The message for a successful answer that cannot be imported: one over the import's bounds
// says so, any other one could not be understood.
std::string unusableReconstructionMessage(const Json& answer);

// "Found 3 component(s), 2 connection(s)": the counts of the answer, before anything is skipped.
std::string foundLine(const ReconstructedCircuit& answer);

// The picture of a data URL scaled to fit the box (never enlarged), or null when it is not an
// image that can be decoded or has more pixels than maxPixels.
Glib::RefPtr<Gdk::Pixbuf> previewOfDataUrl(const std::string& dataUrl, int maxWidth, int maxHeight,
                                           std::uint64_t maxPixels = MAX_PREVIEW_PIXELS);

class PhotoImportDialog : public Gtk::ScrolledWindow {
 public:
  PhotoImportDialog(AssistantApi& api, CircuitStore& store, FileInput& files,
                    std::function<void()> close);
  ~PhotoImportDialog() override;

  // Opens the file chooser; the chosen photo is then read and sent.
  void choosePhoto();
  // Takes the photo the chooser gave (a cancelled choice changes nothing).
  void takePhoto(FileChoice choice);
  // Imports the answer held; nothing when there is none or it was imported already.
  void importAnswer();

  // What the user sees and uses, for tests and assistive technology.
  Gtk::Button& closeButton() { return close_; }
  Gtk::Button& chooseButton() { return choose_; }
  Gtk::Label& fileNameLabel() { return fileName_; }
  Gtk::Box& preview() { return preview_; }
  Gtk::Image& previewImage() { return previewImage_; }
  Gtk::Label& analyzingLabel() { return analyzing_; }
  Gtk::Label& errorLabel() { return error_; }
  Gtk::Box& noCircuitBox() { return emptyBox_; }
  Gtk::Label& noCircuitNotes() { return emptyNotes_; }
  Gtk::Box& answerBox() { return foundBox_; }
  Gtk::Label& foundLabel() { return found_; }
  Gtk::Label& answerNotes() { return foundNotes_; }
  Gtk::Button& importButton() { return import_; }
  Gtk::Label& importedLabel() { return imported_; }
  // After an import: the parts and connections left out and the parts left unconnected.
  Gtk::Label& importNotes() { return importNotes_; }

  bool analyzing() const { return analyzingRequest_ != 0; }

 private:
  void refresh();
  void showPreview(const std::string& dataUrl);
  void fitToWindow();

  AssistantApi& api_;
  CircuitStore& store_;
  FileInput& files_;
  std::function<void()> onClose_;
  // Answers and chosen files that come after the dialog is gone find this expired.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // The dialog's state, lost when it closes.
  bool hasPreview_ = false;
  // The request whose answer is awaited (0: none). Only the latest photo's answer is taken.
  std::uint64_t analyzingRequest_ = 0;
  std::uint64_t lastRequest_ = 0;
  std::string errorMessage_;
  std::optional<ReconstructedCircuit> answer_;
  bool importedDone_ = false;

  Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 12};
  Gtk::Box header_{Gtk::ORIENTATION_HORIZONTAL, 12};
  Gtk::Label title_{PHOTO_IMPORT_TITLE};
  Gtk::Button close_{"Close"};
  Gtk::Label note_{PHOTO_IMPORT_NOTE};
  Gtk::Box fileRow_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button choose_{CHOOSE_PHOTO_LABEL};
  Gtk::Label fileName_{NO_PHOTO_CHOSEN};
  Gtk::Box preview_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Image previewImage_;
  Gtk::Label previewText_{PHOTO_PREVIEW_TEXT};  // in place of a picture that cannot be shown
  Gtk::Box previewBox_{Gtk::ORIENTATION_VERTICAL, 0};
  Gtk::Label analyzing_{ANALYZING_PHOTO_TEXT};
  Gtk::Label error_;
  Gtk::Box emptyBox_{Gtk::ORIENTATION_VERTICAL, 4};
  Gtk::Label emptyText_{NO_CIRCUIT_FOUND_TEXT};
  Gtk::Label emptyNotes_;
  Gtk::Box foundBox_{Gtk::ORIENTATION_VERTICAL, 8};
  Gtk::Label found_;
  Gtk::Label foundNotes_;
  std::string shownNotes_;  // the service's remark the two notes labels show
  Gtk::Button import_{IMPORT_INTO_CIRCUIT_LABEL};
  Gtk::Label imported_{PHOTO_IMPORTED_TEXT};
  Gtk::Label importNotes_;
  sigc::connection windowResized_;
};

}  // namespace sparkbench
