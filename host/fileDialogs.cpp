/*
 * Lets the user pick files with GTK choosers, and reads or writes what was picked. chooseFile()
 * and saveTextFile() set up a dialog through makeDialog(), show it and return at once; the
 * response handler later takes the path, closes the dialog and reports through the callback. The
 * file work itself is in readChosenFile() and writeTextFile(), which need no dialog. The open
 * chooser is held in dialog_, one at a time.
 */
#include "host/fileDialogs.hpp"

#include <gio/gio.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtkmm/filefilter.h>

#include <algorithm>

#include "host/fileContents.hpp"

namespace sparkbench {

namespace {

// "JSON document" rather than "application/json" in the chooser's filter menu.
std::string mediaTypeDescription(const std::string& mediaType) {
  gchar* type = g_content_type_from_mime_type(mediaType.c_str());
  gchar* description = type != nullptr ? g_content_type_get_description(type) : nullptr;
  // Falls back to the media type itself when GLib knows no content type for it.
  std::string text = description != nullptr ? description : mediaType;
  g_free(description);
  g_free(type);
  return text;
}

}  // namespace

FileChoice readChosenFile(const std::string& path, FileReadMode mode, std::uint64_t maxBytes) {
  FileChoice choice;
  gchar* base = g_path_get_basename(path.c_str());
  choice.name = base;
  g_free(base);
  // Takes over the GError and frees it, so callers return at once and do not use their pointer
  // again.
  auto fail = [&](GError* error) {
    choice.status = FileChoice::Status::Failed;
    choice.error = error != nullptr ? error->message : "the file could not be read";
    g_clear_error(&error);
    return choice;
  };
  GError* error = nullptr;
  std::string bytes;
  // 0 means no limit, so the file is read in one go.
  if (maxBytes == 0) {
    gchar* data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path.c_str(), &data, &length, &error)) return fail(error);
    bytes.assign(data, length);
    g_free(data);
  } else {
    // The size is judged before anything is read, and the read itself stops one byte past the
    // limit, so a file that grew since, or one without a size (a pipe), cannot get through.
    GFile* file = g_file_new_for_path(path.c_str());
    GFileInfo* info =
        g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE "," G_FILE_ATTRIBUTE_STANDARD_TYPE,
                          G_FILE_QUERY_INFO_NONE, nullptr, &error);
    // Only a regular file's size means anything; opening a folder fails below with its reason.
    const bool regular = info != nullptr && g_file_info_get_file_type(info) == G_FILE_TYPE_REGULAR;
    const auto statedSize =
        regular ? static_cast<std::uint64_t>(std::max<goffset>(0, g_file_info_get_size(info))) : 0;
    if (info != nullptr) g_object_unref(info);
    GFileInputStream* stream = nullptr;
    // With a limit of 100, a file stated as 250 bytes is not opened, which leaves both stream and
    // error null. A pipe counts as 0 here and goes on to the bounded read.
    if (error == nullptr && statedSize <= maxBytes) stream = g_file_read(file, nullptr, &error);
    g_object_unref(file);
    // Errors are checked before the null stream: only then does a null stream mean that the stated
    // size was over the limit.
    if (error != nullptr) return fail(error);
    if (stream == nullptr) {
      choice.status = FileChoice::Status::TooLarge;
      choice.size = statedSize;
      return choice;
    }
    // One byte of room beyond the limit tells "exactly full" from "too long": with a limit of 100,
    // reading 100 bytes passes and reading 101 is refused.
    bytes.resize(maxBytes + 1);
    gsize length = 0;
    const gboolean read = g_input_stream_read_all(G_INPUT_STREAM(stream), bytes.data(),
                                                  bytes.size(), &length, nullptr, &error);
    g_object_unref(stream);
    if (!read) return fail(error);
    if (length > maxBytes) {
      choice.status = FileChoice::Status::TooLarge;
      // This is only how far the read went, limit plus one, and not the file's full size.
      choice.size = length;
      return choice;
    }
    bytes.resize(length);
  }
  choice.status = FileChoice::Status::Read;
  // Counts the bytes of the file, not the converted text or data URL, and must be taken before the
  // Bytes case moves them away.
  choice.size = bytes.size();
  switch (mode) {
    case FileReadMode::Text:
      choice.contents = textFromBytes(bytes);
      break;
    case FileReadMode::Bytes:
      choice.contents = std::move(bytes);
      break;
    case FileReadMode::DataUrl:
      choice.contents = dataUrlFromBytes(choice.name, bytes);
      break;
  }
  return choice;
}

FileSaveOutcome writeTextFile(const std::string& path, const std::string& text) {
  GError* error = nullptr;
  if (!g_file_set_contents(path.c_str(), text.data(), static_cast<gssize>(text.size()), &error)) {
    FileSaveOutcome outcome{FileSaveOutcome::Status::Failed, path,
                            error != nullptr ? error->message : "the file could not be written"};
    g_clear_error(&error);
    return outcome;
  }
  return FileSaveOutcome{FileSaveOutcome::Status::Saved, path, {}};
}

Gtk::FileChooserDialog& GtkFileDialogs::makeDialog(const std::string& title,
                                                   Gtk::FileChooserAction action,
                                                   const char* acceptLabel) {
  // An earlier chooser that is still open is hidden and given up before the new one takes its
  // place.
  closeDialog();
  dialog_ = parent_ != nullptr ? std::make_unique<Gtk::FileChooserDialog>(*parent_, title, action)
                               : std::make_unique<Gtk::FileChooserDialog>(title, action);
  dialog_->set_modal(true);
  dialog_->add_button("_Cancel", Gtk::RESPONSE_CANCEL);
  dialog_->add_button(acceptLabel, Gtk::RESPONSE_ACCEPT);
  dialog_->set_default_response(Gtk::RESPONSE_ACCEPT);
  // The response handlers need a path in the file system, which get_filename() gives for local
  // files only.
  dialog_->set_local_only(true);
  return *dialog_;
}

// dialog_ becomes null at once, while the object lives on until the idle callback is destroyed;
// the empty lambda exists only to hold it. It is a shared_ptr because the slot has to be copyable.
void GtkFileDialogs::closeDialog() {
  if (!dialog_) return;
  dialog_->hide();
  // The dialog may be closing from inside its own signal handler: delete it afterwards.
  Glib::signal_idle().connect_once(
      [d = std::shared_ptr<Gtk::FileChooserDialog>(dialog_.release())] {});
}

void GtkFileDialogs::chooseFile(const std::string& title, const FileTypeFilter& filter,
                                FileReadMode mode, std::function<void(FileChoice)> done) {
  Gtk::FileChooserDialog& dialog = makeDialog(title, Gtk::FILE_CHOOSER_ACTION_OPEN, "_Open");
  // A filter with neither patterns nor media types would match no file, so none is added then. A
  // file that matches any one of them is shown.
  if (!filter.patterns.empty() || !filter.mediaTypes.empty()) {
    auto fileFilter = Gtk::FileFilter::create();
    fileFilter->set_name(filter.name);
    for (const std::string& p : filter.patterns) fileFilter->add_pattern(p);
    for (const std::string& m : filter.mediaTypes) fileFilter->add_mime_type(m);
    dialog.add_filter(fileFilter);
  }
  // Mode, limit and callback are captured by value, since the filter reference may be gone by the
  // time the user answers.
  dialog.signal_response().connect(
      [this, mode, maxBytes = filter.maxBytes, done = std::move(done)](int response) {
        // The path is read before closeDialog(), which empties dialog_. Cancelling or closing the
        // window leaves it empty, and the callback gets a default FileChoice.
        const std::string path = response == Gtk::RESPONSE_ACCEPT ? dialog_->get_filename() : "";
        // Closed before the callback runs, so the callback may open another chooser. This handler
        // and its captures belong to the dialog and stay valid because its deletion is put off.
        closeDialog();
        if (path.empty()) {
          done(FileChoice{});
          return;
        }
        done(readChosenFile(path, mode, maxBytes));
      });
  dialog.show();
}

void GtkFileDialogs::saveTextFile(const std::string& suggestedName, const std::string& mediaType,
                                  const std::string& text,
                                  std::function<void(FileSaveOutcome)> done) {
  Gtk::FileChooserDialog& dialog = makeDialog("Save File", Gtk::FILE_CHOOSER_ACTION_SAVE, "_Save");
  dialog.set_do_overwrite_confirmation(true);
  dialog.set_current_name(safeFileName(suggestedName));
  // The second filter lets the user see the other files in a folder too. Filters only affect what
  // is listed and add no extension to the name.
  if (!mediaType.empty()) {
    auto fileFilter = Gtk::FileFilter::create();
    fileFilter->set_name(mediaTypeDescription(mediaType));
    fileFilter->add_mime_type(mediaType);
    dialog.add_filter(fileFilter);
    auto all = Gtk::FileFilter::create();
    all->set_name("All files");
    all->add_pattern("*");
    dialog.add_filter(all);
  }
  // The text is copied into the handler, because this method returns before the user has answered.
  dialog.signal_response().connect([this, text, done = std::move(done)](int response) {
    const std::string path = response == Gtk::RESPONSE_ACCEPT ? dialog_->get_filename() : "";
    closeDialog();
    if (path.empty()) {
      done(FileSaveOutcome{});
      return;
    }
    done(writeTextFile(path, text));
  });
  dialog.show();
}

}  // namespace sparkbench
