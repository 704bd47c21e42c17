// Choosing a file to read and saving a generated text, with the desktop's file chooser.
#pragma once

#include <gtkmm/filechooserdialog.h>
#include <gtkmm/window.h>

#include <cstdint>
#include <memory>

#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

class GtkFileDialogs : public FileInput, public FileOutput {
 public:
  // Dialogs are modal over `parent` when one is given.
  explicit GtkFileDialogs(Gtk::Window* parent = nullptr) : parent_(parent) {}
  void setParent(Gtk::Window* parent) { parent_ = parent; }

  void chooseFile(const std::string& title, const FileTypeFilter& filter, FileReadMode mode,
                  std::function<void(FileChoice)> done) override;
  void saveTextFile(const std::string& suggestedName, const std::string& mediaType,
                    const std::string& text, std::function<void(FileSaveOutcome)> done) override;

  // The open dialog, if any (lets tests answer it).
  Gtk::FileChooserDialog* openDialog() const { return dialog_.get(); }

 private:
  Gtk::FileChooserDialog& makeDialog(const std::string& title, Gtk::FileChooserAction action,
                                     const char* acceptLabel);
  void closeDialog();

  Gtk::Window* parent_;
  std::unique_ptr<Gtk::FileChooserDialog> dialog_;
};

// Reads one file whole; on failure the choice says why. With a limit (not 0), a larger file is
// refused as TooLarge without being read whole.
FileChoice readChosenFile(const std::string& path, FileReadMode mode, std::uint64_t maxBytes = 0);

// Writes the file atomically, so a failed save never leaves a half-written file in place.
FileSaveOutcome writeTextFile(const std::string& path, const std::string& text);

}  // namespace sparkbench
