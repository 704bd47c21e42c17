// The row across the top of the workbench: the brand, the editing commands (rotate, delete,
// undo, redo), one button per dialog and, while auto-save is off, "Save" with its short note.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/separator.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/platform.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "ui/dialogLayer.hpp"

namespace sparkbench {

inline constexpr double SAVED_NOTE_MS = 1500;
inline constexpr const char* SAVED_NOTE = "Saved";
inline constexpr const char* SAVE_FAILED_NOTE = "Could not save";
inline constexpr const char* DELETE_COMPONENT_QUESTION = "Delete this component?";
inline constexpr int BRAND_MARK_SIZE = 24;

// The dialogs the toolbar opens, in the order of their buttons.
enum class ToolbarDialog {
  Projects,
  Settings,
  Diagnostics,
  Assistant,
  Learn,
  TimeTravel,
  Challenge,
  PhotoImport,
  Narration,
};
inline constexpr std::size_t TOOLBAR_DIALOG_COUNT = 9;

// Where a dialog opens: as a layer over the window, or beside the canvas.
enum class DialogPlacement { Layer, Beside };

// Builds a dialog's panel when it opens. `close` takes it down again; it is destroyed then, so
// every opening starts with fresh dialog state.
using DialogFactory = std::function<std::unique_ptr<Gtk::Widget>(std::function<void()> close)>;

// The brand image at 24 x 24 with rounded corners.
class BrandMark : public Gtk::DrawingArea {
 public:
  explicit BrandMark(Glib::RefPtr<Gdk::Pixbuf> image);

 protected:
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  Glib::RefPtr<Gdk::Pixbuf> image_;
};

struct ToolbarServices {
  CircuitStore& store;
  ConfirmationBox& confirmation;
  TimerScheduler& timers;
  DialogHost& dialogs;
};

class Toolbar : public Gtk::Box {
 public:
  Toolbar(ToolbarServices services, Glib::RefPtr<Gdk::Pixbuf> brandMark);
  ~Toolbar() override;

  // Puts the dialog's button in its place among the others; a dialog is added once.
  void addDialogButton(ToolbarDialog dialog, const std::string& label, DialogFactory factory,
                       DialogPlacement placement = DialogPlacement::Layer);
  void openDialog(ToolbarDialog dialog);
  void closeDialog(ToolbarDialog dialog);
  bool isDialogOpen(ToolbarDialog dialog) const;

  const std::optional<std::string>& saveNote() const { return saveNote_; }

  // The natural width with "Save" and the longer of its notes shown too, whether or not they
  // show now: turning auto-save off must not push them out of a window sized for the toolbar.
  int widthWithSaveShown();

  Gtk::Button& rotateButton() { return rotate_; }
  Gtk::Button& deleteButton() { return delete_; }
  Gtk::Button& undoButton() { return undo_; }
  Gtk::Button& redoButton() { return redo_; }
  Gtk::Button& saveButton() { return save_; }
  Gtk::Label& saveNoteLabel() { return note_; }
  Gtk::Button* dialogButton(ToolbarDialog dialog);
  // Every command button in its order from left to right, shown or not.
  std::vector<Gtk::Button*> commandButtons();

 private:
  struct DialogSlot {
    std::unique_ptr<Gtk::Button> button;
    DialogFactory factory;
    DialogPlacement placement = DialogPlacement::Layer;
    std::unique_ptr<Gtk::Widget> panel;  // present while open
    unsigned generation = 0;             // tells a stale close callback from the current one
  };

  void refresh(const CircuitState& state);
  void onDelete();
  void onSave();
  void setNote(std::optional<std::string> note);
  Gtk::Separator& addSeparator();
  static void styleButton(Gtk::Button& button);

  CircuitStore& store_;
  ConfirmationBox& confirmation_;
  TimerScheduler& timers_;
  DialogHost& dialogs_;

  Gtk::Box brand_{Gtk::ORIENTATION_HORIZONTAL, 8};
  BrandMark brandMark_;
  Gtk::Label brandName_{"Sparkbench"};
  Gtk::Button rotate_{"Rotate"};
  Gtk::Button delete_{"Delete"};
  Gtk::Button undo_{"Undo"};
  Gtk::Button redo_{"Redo"};
  // The dialog buttons go into these two groups, the document ones and the tools.
  Gtk::Box documentDialogs_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Box toolDialogs_{Gtk::ORIENTATION_HORIZONTAL, 8};
  Gtk::Button save_{"Save"};
  Gtk::Label note_;
  std::vector<std::unique_ptr<Gtk::Separator>> separators_;
  Gtk::Separator* documentSeparator_ = nullptr;
  Gtk::Separator* toolSeparator_ = nullptr;

  std::array<DialogSlot, TOOLBAR_DIALOG_COUNT> slots_;
  std::optional<std::string> saveNote_;
  std::vector<TimerScheduler::TimerId> noteTimers_;
  Subscription subscription_;
};

}  // namespace sparkbench
