// The platform services: timers, file reading and saving, the confirmation box, links.
#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include "guiSupport.hpp"
#include "host/confirmationBox.hpp"
#include "host/fileContents.hpp"
#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/linkOpener.hpp"
#include "lib/circuit/photoImport.hpp"

namespace sparkbench {
namespace {

using test::pumpFor;
using test::pumpUntil;

// A fresh folder under the temporary directory, removed with its files at the end.
class TempFolder {
 public:
  // GLib replaces the X characters with a unique ending and returns an allocated string, which is
  // copied and then freed.
  TempFolder() {
    gchar* dir = g_dir_make_tmp("sparkbench-test-XXXXXX", nullptr);
    path = dir;
    g_free(dir);
  }
  // Empties the folder first, because g_rmdir removes only an empty one. The loop goes one level
  // deep, so tests must put plain files straight into the folder. If the folder cannot be opened,
  // the loop ends at once.
  ~TempFolder() {
    GDir* d = g_dir_open(path.c_str(), 0, nullptr);
    while (const char* name = d != nullptr ? g_dir_read_name(d) : nullptr) {
      g_remove((path + "/" + name).c_str());
    }
    if (d != nullptr) g_dir_close(d);
    g_rmdir(path.c_str());
  }
  // Writes by length and not up to a zero byte, so binary contents such as a PNG header arrive
  // whole. Returns the full path for the calls under test.
  std::string file(const std::string& name, const std::string& contents) const {
    const std::string p = path + "/" + name;
    g_file_set_contents(p.c_str(), contents.data(), static_cast<gssize>(contents.size()), nullptr);
    return p;
  }
  std::string path;
};

std::string readAll(const std::string& path) {
  gchar* data = nullptr;
  gsize length = 0;
  // A marker text instead of a failure here, so that the caller's comparison shows that the file
  // could not be read.
  if (!g_file_get_contents(path.c_str(), &data, &length, nullptr)) return "<unreadable>";
  std::string text(data, length);
  g_free(data);
  return text;
}

// The timers are set up out of order on purpose: the expected list follows their delays and not
// the order of the schedule calls.
TEST(Timers, FireOnceInOrderAndCancel) {
  GtkTimerScheduler timers;
  std::vector<std::string> fired;
  timers.schedule(30, [&] { fired.push_back("late"); });
  // Scheduling from inside a running callback must work, and the new timer must still come before
  // the one due at 30 ms.
  timers.schedule(5, [&] {
    fired.push_back("early");
    timers.schedule(0, [&] { fired.push_back("from inside"); });
  });
  const auto dropped = timers.schedule(10, [&] { fired.push_back("cancelled"); });
  timers.cancel(dropped);
  timers.cancel(dropped);  // twice is harmless
  // A delay below zero counts as due at once, so this one comes before the 5 ms timer although it
  // was scheduled last.
  timers.schedule(-5, [&] { fired.push_back("negative delay"); });
  EXPECT_TRUE(pumpUntil([&] { return timers.pendingCount() == 0; }, 20000));
  // A little more time after the count reached zero, so that a timer firing twice or a cancelled
  // one would still show up in the list.
  pumpFor(20);
  EXPECT_EQ(fired, (std::vector<std::string>{"negative delay", "early", "from inside", "late"}));

  bool ranAfterEnd = false;
  {
    GtkTimerScheduler shortLived;
    // The scheduler is destroyed with this timer pending. The wait of 30 ms is well past its 5 ms,
    // so a timer that outlived its scheduler would set the flag.
    shortLived.schedule(5, [&] { ranAfterEnd = true; });
  }
  pumpFor(30);
  EXPECT_FALSE(ranAfterEnd);
}

TEST(Clocks, WallClockAndMonotonicClock) {
  SystemClock wall;
  // GLib gives microseconds, hence the division by 1000. The two readings may be up to one second
  // apart.
  EXPECT_NEAR(wall.nowMs(), static_cast<double>(g_get_real_time()) / 1000.0, 1000.0);
  GtkMonotonicClock mono;
  const double a = mono.monotonicMs();
  pumpFor(20);
  // Only a lower bound is checked, as a busy machine may take longer than 20 ms. The 5 ms below
  // that leave room for timer rounding.
  EXPECT_GE(mono.monotonicMs() - a, 15.0);
}

TEST(FileContents, SafeFileNames) {
  struct Case {
    std::string suggested;
    std::string safe;
  };
  // Slashes, backslashes and zero bytes become underscores and a line break becomes a space: the
  // two slashes of "../../.bashrc" give ".._.._.bashrc". Names with nothing but dots and spaces,
  // or nothing at all, become "download". The length 13 keeps the zero byte inside its literal.
  const Case cases[] = {
      {"My Project.json", "My Project.json"},
      {"../../.bashrc", ".._.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"a\\b.json", "a_b.json"},
      {"line\nbreak.json", "line break.json"},
      {std::string("nul\0byte.json", 13), "nul_byte.json"},
      {"", "download"},
      {"..", "download"},
      {" . ", "download"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(safeFileName(c.suggested), c.safe);
  }
}

TEST(FileContents, TextAndDataUrls) {
  // The leading byte order mark is dropped, valid UTF-8 passes unchanged, and a byte that is not
  // UTF-8 turns into the replacement character U+FFFD, which is EF BF BD.
  EXPECT_EQ(textFromBytes("\xEF\xBB\xBF{\"a\":1}"), "{\"a\":1}");
  EXPECT_EQ(textFromBytes("caf\xC3\xA9"), "caf\xC3\xA9");
  EXPECT_EQ(textFromBytes("bad \xFF byte"), "bad \xEF\xBF\xBD byte");
  // Sixteen bytes are five groups of three and one byte over, so the base64 text has 24 characters
  // and ends in two equals signs.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  EXPECT_EQ(dataUrlFromBytes("photo.png", png), "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==");
  // rfind with position 0 can match only at the start, so this tests the prefix without fixing the
  // rest.
  EXPECT_EQ(dataUrlFromBytes("photo.jpg", "\xFF\xD8\xFF\xE0").rfind("data:image/jpeg;base64,", 0),
            0u);
  EXPECT_EQ(dataUrlFromBytes("empty.png", ""), "data:image/png;base64,");
}

TEST(FileDialogs, ReadingAndWritingFiles) {
  TempFolder folder;
  const std::string project = folder.file("project.json", "\xEF\xBB\xBF{\"version\":2}");
  FileChoice text = readChosenFile(project, FileReadMode::Text);
  EXPECT_EQ(text.status, FileChoice::Status::Read);
  EXPECT_EQ(text.name, "project.json");
  EXPECT_EQ(text.contents, "{\"version\":2}");
  // The size is that of the file and not of the text: 3 bytes of byte order mark and 13 of JSON.
  EXPECT_EQ(text.size, 16u);
  // Bytes are given as they are, for a reader that names the ones that are not UTF-8.
  const std::string latin1 = folder.file("latin1.json", "\xEF\xBB\xBF{\"name\":\"caf\xE9\"}");
  EXPECT_EQ(readChosenFile(latin1, FileReadMode::Bytes).contents,
            "\xEF\xBB\xBF{\"name\":\"caf\xE9\"}");

  FileChoice missing = readChosenFile(folder.path + "/absent.json", FileReadMode::Text);
  EXPECT_EQ(missing.status, FileChoice::Status::Failed);
  EXPECT_FALSE(missing.error.empty());

  // A failed save leaves the old file as it was.
  const std::string existing = folder.file("keep.json", "old");
  EXPECT_EQ(writeTextFile(existing, "new").status, FileSaveOutcome::Status::Saved);
  EXPECT_EQ(readAll(existing), "new");
  // The parent folders do not exist, so the write has to fail, and it reports this in the outcome
  // with a message.
  const FileSaveOutcome failed = writeTextFile(folder.path + "/no/such/dir/x.json", "data");
  EXPECT_EQ(failed.status, FileSaveOutcome::Status::Failed);
  EXPECT_FALSE(failed.error.empty());
}

TEST(FileDialogs, ALimitRefusesLargerFilesUnread) {
  TempFolder folder;
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  // The 8 header bytes and MAX_PHOTO_BYTES - 8 of filling make exactly the limit. The next file
  // has one byte more.
  const std::string atLimit = folder.file("at.png", png + std::string(MAX_PHOTO_BYTES - 8, 'x'));
  const std::string over = folder.file("over.png", png + std::string(MAX_PHOTO_BYTES - 7, 'x'));

  // The limit is inclusive: a file of exactly that size is still read.
  FileChoice read = readChosenFile(atLimit, FileReadMode::DataUrl, MAX_PHOTO_BYTES);
  EXPECT_EQ(read.status, FileChoice::Status::Read);
  EXPECT_EQ(read.size, MAX_PHOTO_BYTES);
  EXPECT_EQ(read.contents.rfind("data:image/png;base64,iVBORw0KGgp4eHh4", 0), 0u);
  // Base64 writes 4 characters for each 3 bytes, so 8000000 characters are 2000000 groups. A
  // change of MAX_PHOTO_BYTES needs a new number here.
  EXPECT_EQ(read.contents.size(), std::string("data:image/png;base64,").size() + 8000000);

  FileChoice refused = readChosenFile(over, FileReadMode::DataUrl, MAX_PHOTO_BYTES);
  EXPECT_EQ(refused.status, FileChoice::Status::TooLarge);
  // A refused file still reports its full size, while its contents stay empty.
  EXPECT_EQ(refused.size, MAX_PHOTO_BYTES + 1);
  EXPECT_TRUE(refused.contents.empty());

  // A file without a stated size is read no further than one byte past the limit.
  FileChoice endless = readChosenFile("/dev/zero", FileReadMode::DataUrl, 1000);
  EXPECT_EQ(endless.status, FileChoice::Status::TooLarge);
  EXPECT_EQ(endless.size, 1001u);

  // A missing file and, below, a folder are failures and not oversized files, even with a limit as
  // small as 10 bytes.
  EXPECT_EQ(readChosenFile(folder.path + "/absent.png", FileReadMode::DataUrl, 10).status,
            FileChoice::Status::Failed);
  EXPECT_EQ(readChosenFile(folder.path, FileReadMode::DataUrl, 10).status,
            FileChoice::Status::Failed);
  // Without a limit any size is read.
  EXPECT_EQ(readChosenFile(over, FileReadMode::Text).status, FileChoice::Status::Read);
}

// Drives the real dialogs from the test: each round opens one, answers it through response() and
// runs the main loop until the callback has delivered. Accepting a file, cancelling and saving are
// gone through in turn with the same GtkFileDialogs object.
TEST(FileDialogs, ChooserDialogsAnswerTheirCallbacks) {
  TempFolder folder;
  const std::string photo = folder.file("board.png", std::string("\x89PNG\r\n\x1a\n", 8));
  GtkFileDialogs dialogs;

  std::optional<FileChoice> chosen;
  dialogs.chooseFile("Import a photo", {"Images", {"*.png", "*.jpg"}, {}}, FileReadMode::DataUrl,
                     [&](FileChoice c) { chosen = std::move(c); });
  ASSERT_NE(dialogs.openDialog(), nullptr);
  EXPECT_EQ(dialogs.openDialog()->get_title(), "Import a photo");
  // The chooser selects the file once it has read the folder; until then it refuses Accept.
  dialogs.openDialog()->select_filename(photo);
  EXPECT_TRUE(pumpUntil([&] { return dialogs.openDialog()->get_filename() == photo; }));
  dialogs.openDialog()->response(Gtk::RESPONSE_ACCEPT);
  // Asserted and not just expected, because the lines below dereference the optional.
  ASSERT_TRUE(pumpUntil([&] { return chosen.has_value(); }));
  EXPECT_EQ(chosen->status, FileChoice::Status::Read);
  EXPECT_EQ(chosen->name, "board.png");
  EXPECT_EQ(chosen->contents, "data:image/png;base64,iVBORw0KGgo=");

  // Emptied so that has_value() speaks of the second dialog and not of the first answer.
  chosen.reset();
  dialogs.chooseFile("Import", {"Projects", {"*.json"}, {}}, FileReadMode::Text,
                     [&](FileChoice c) { chosen = std::move(c); });
  // Cancelling also calls the callback, so a caller is not left waiting.
  dialogs.openDialog()->response(Gtk::RESPONSE_CANCEL);
  ASSERT_TRUE(pumpUntil([&] { return chosen.has_value(); }));
  EXPECT_EQ(chosen->status, FileChoice::Status::Cancelled);

  std::optional<FileSaveOutcome> saved;
  // The suggested name passes through the same replacement as in SafeFileNames: both slashes
  // become underscores, so it cannot lead out of the chosen folder.
  dialogs.saveTextFile("../Lab 1/demo.json", "application/json", "{\"version\":2}",
                       [&](FileSaveOutcome o) { saved = std::move(o); });
  ASSERT_NE(dialogs.openDialog(), nullptr);
  pumpFor(100);
  EXPECT_EQ(dialogs.openDialog()->get_current_name(), ".._Lab 1_demo.json");
  // Points the chooser at the temporary folder, so that the saved file is removed with it. The
  // pause after it lets the chooser settle before Accept.
  dialogs.openDialog()->set_current_folder(folder.path);
  pumpFor(100);
  dialogs.openDialog()->response(Gtk::RESPONSE_ACCEPT);
  ASSERT_TRUE(pumpUntil([&] { return saved.has_value(); }));
  EXPECT_EQ(saved->status, FileSaveOutcome::Status::Saved) << saved->error;
  EXPECT_EQ(readAll(folder.path + "/.._Lab 1_demo.json"), "{\"version\":2}");
}

TEST(ConfirmationBox, OkAndCancel) {
  struct Case {
    int response;
    bool confirmed;
  };
  // Closing the box by its window button arrives as RESPONSE_DELETE_EVENT and must count as a no.
  for (const Case& c : {Case{Gtk::RESPONSE_OK, true}, Case{Gtk::RESPONSE_CANCEL, false},
                        Case{Gtk::RESPONSE_DELETE_EVENT, false}}) {
    SCOPED_TRACE(c.response);
    GtkConfirmationBox box;
    std::string shownText;
    // confirm() returns only with the answer, so the box has to be answered from this hook while
    // it is showing. The text is read before the response ends the dialog.
    box.onShown = [&](Gtk::MessageDialog& dialog) {
      shownText = dialog.property_text().get_value();
      dialog.response(c.response);
    };
    EXPECT_EQ(box.confirm("Delete this component?"), c.confirmed);
    EXPECT_EQ(shownText, "Delete this component?");
  }
}

TEST(LinkOpener, OnlyWebMailAndTelephoneLinks) {
  // Schemes are compared without regard to case, as the last entry shows.
  for (const char* ok : {"https://example.org/", "http://example.org", "mailto:a@example.org",
                         "tel:+15551234", "HTTPS://example.org"}) {
    EXPECT_TRUE(isOpenableLink(ok)) << ok;
  }
  for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host",
                              "/usr/bin/xterm", "", "data:text/html,hi", "smb://share"}) {
    EXPECT_FALSE(isOpenableLink(refused)) << refused;
    // openLink is tried with refused links only, so the test does not start a browser or mail
    // program.
    EXPECT_FALSE(openLink(refused)) << refused;
  }
}

}  // namespace
}  // namespace sparkbench
