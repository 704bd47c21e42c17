// Import from a photo: the dialog in the main window, driven through the real file chooser with
// the pointer and keyboard (xdotool) against the project's development service, and the
// dialog's states with answers of every kind.
#include <glib.h>
#include <gtest/gtest.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <memory>

#include "assistant/client/serviceText.hpp"
#include "assistant/photoImportDialog.hpp"
#include "devService.hpp"
#include "host/fileDialogs.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/styleSheet.hpp"
#include "tests/support/tempDir.hpp"
#include "ui/layoutTestSupport.hpp"

namespace sparkbench {
namespace {

using test::DevService;
using testing::pumpFor;
using testing::pumpUntil;
using testing::shownWithin;

// Serves both as the key into the service's request log and as the path for which failures are
// ordered.
constexpr const char* RECONSTRUCT = "/api/ai/reconstruct-circuit";

// Picks the first descendant whose dynamic type is W, or null. Null is a normal answer here: it is
// how a test sees that a closed dialog has left the workbench.
template <class W>
W* findFirst(Gtk::Widget& root) {
  for (Gtk::Widget* widget : testing::descendants(root)) {
    if (auto* found = dynamic_cast<W*>(widget)) return found;
  }
  return nullptr;
}

std::string writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // The explicit size keeps zero bytes in the file and lets an empty string make an empty file;
  // with -1 GLib would stop at the first zero byte.
  g_file_set_contents(path.c_str(), bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  return path.string();
}

// A small real picture, as a camera would give one.
std::string writePhoto(const std::filesystem::path& path, int width, int height) {
  auto picture = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, width, height);
  picture->fill(0x3b82f6ff);
  picture->save(path.string(), "png");
  return path.string();
}

// Reads the file the same way the tests do when they call takePhoto themselves, so the expected
// request body is built from the same bytes and the same limit.
std::string dataUrlOf(const std::string& path) {
  return readChosenFile(path, FileReadMode::DataUrl, MAX_PHOTO_BYTES).contents;
}

// A path nobody has called has no entry in the log, which counts as zero instead of throwing in
// at().
std::size_t photosReceived(DevService& service) {
  const Json requests = service.requests();
  return requests.contains(RECONSTRUCT) ? requests.at(RECONSTRUCT).size() : 0;
}

// Runs the real main window against one development service shared by the whole suite. The window,
// store and file chooser are new for each test, while the service lives on between tests, so SetUp
// has to reset it.
class PhotoImportWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service = new DevService; }
  static void TearDownTestSuite() {
    delete service;
    service = nullptr;
  }

  void SetUp() override {
    // A failed assertion here skips the test body, but TearDown still runs, with no window made
    // yet.
    ASSERT_TRUE(service->running()) << "the development service did not start on port 3000";
    // Requests, delays or failures left by an earlier test would spoil the exact request counts
    // that the tests compare.
    ASSERT_TRUE(service->control("/dev/reset", Json::object()));
    installStyleSheet();
    applyTheme("light");
    window = std::make_unique<MainWindow>(fixture.store, services, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK), test::DEV_SERVICE_URL);
    files.setParent(window.get());
    window->show();
    // Clicks go to screen coordinates, so the toolbar must have its real size before a test
    // starts; an unallocated widget is 1 pixel wide.
    ASSERT_TRUE(pumpUntil([&] {
      return window->get_mapped() && window->workbench().toolbar().get_allocated_width() > 1;
    }));
    pumpFor(50);
  }
  void TearDown() override {
    // A test that stopped halfway may leave the chooser open; it is cancelled while its parent
    // window still exists.
    if (files.openDialog() != nullptr) files.openDialog()->response(Gtk::RESPONSE_CANCEL);
    if (window) window->hide();
    window.reset();
    pumpFor(20);
  }

  // Clicks with the real pointer at the widget's centre, so the widget must be mapped and its
  // layout settled first. A failed wait ends only this helper, not the calling test.
  void click(Gtk::Widget& widget) {
    ASSERT_TRUE(pumpUntil([&] { return widget.get_mapped(); }));
    pumpFor(50);
    testing::clickAt(testing::centreOf(widget));
    pumpFor(50);
  }

  // Opens the dialog as a user would, through the toolbar button, and waits until it has a real
  // size. It uses EXPECT throughout because gtest's fatal assertions cannot be used in a function
  // that returns a value.
  PhotoImportDialog& openDialog() {
    Gtk::Button* button = window->workbench().toolbar().dialogButton(ToolbarDialog::PhotoImport);
    EXPECT_NE(button, nullptr);
    EXPECT_EQ(button->get_label(), "Import from Photo");
    click(*button);
    EXPECT_TRUE(pumpUntil([&] {
      auto* dialog = findFirst<PhotoImportDialog>(window->workbench());
      return dialog && dialog->get_mapped() && dialog->get_allocated_width() > 1;
    }));
    return *findFirst<PhotoImportDialog>(window->workbench());
  }

  // Gives the keyboard to the window of that title, as a click on it would. Only a shown one: a
  // closed chooser lingers hidden until the main loop is idle.
  void focusWindow(const std::string& title) {
    // The name is a regular expression, anchored at both ends so that a window whose title merely
    // contains these words is not taken.
    testing::runXdotool({"search", "--sync", "--onlyvisible", "--name", "^" + title + "$",
                         "windowfocus", "--sync"});
    // X has moved the focus; wait until GTK has taken it too, so keys go where they are meant.
    ASSERT_TRUE(pumpUntil([&] {
      for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
        if (top->get_visible() && top->get_title() == title && top->is_active()) return true;
      }
      return false;
    }));
  }

  // Clicks "Choose Photo…" and, in the file chooser, types the file's path into its location
  // field and presses Return, as a user would.
  void choose(PhotoImportDialog& dialog, const std::string& path) {
    click(dialog.chooseButton());
    ASSERT_TRUE(pumpUntil([&] {
      Gtk::FileChooserDialog* chooser = files.openDialog();
      return chooser != nullptr && chooser->get_mapped();
    }));
    // This reference holds only while the chooser is open. Once Return has been pressed the loop
    // below asks files again instead of using it.
    Gtk::FileChooserDialog& chooser = *files.openDialog();
    EXPECT_EQ(chooser.get_title(), PHOTO_CHOOSER_TITLE);
    focusWindow(PHOTO_CHOOSER_TITLE);
    // Each step waits for what the chooser shows: the location field focused, then holding the
    // whole path (inline completion may add a selected tail), so no keystroke lands early.
    auto location = [&]() -> Gtk::Entry* { return dynamic_cast<Gtk::Entry*>(chooser.get_focus()); };
    // Ctrl+L opens GTK's location field; typing before it has the focus could send the first
    // letters elsewhere.
    testing::runXdotool({"key", "--clearmodifiers", "ctrl+l"});
    ASSERT_TRUE(pumpUntil([&] { return location() != nullptr; }));
    testing::runXdotool({"type", "--delay", "5", path});
    ASSERT_TRUE(pumpUntil([&] {
      const Gtk::Entry* entry = location();
      return entry != nullptr && entry->get_text().raw().starts_with(path);
    }));
    // The chooser may still be reading the folder for its completion and then lets a Return
    // go by; pressed again only while the chooser is still open.
    for (int attempt = 0; attempt < 10 && files.openDialog() != nullptr; ++attempt) {
      testing::runXdotool({"key", "Return"});
      // The result is left unchecked on purpose: a wait that runs out leads to the next press, and
      // the assertion after the loop decides whether the chooser closed.
      pumpUntil([&] { return files.openDialog() == nullptr; }, 2000);
    }
    ASSERT_EQ(files.openDialog(), nullptr);
    pumpFor(50);
  }

  // Static, because SetUpTestSuite starts the service once, before any fixture object exists.
  static DevService* service;
  testing::StoreFixture fixture;
  testing::ScriptedConfirmation confirmation;
  GtkFileDialogs files;
  testing::StillClock monotonicClock;
  CurlRequestBridge bridge{UrlAllowList("https://assistant.sparkbench.app")};
  // Members are initialised in the order of declaration, so this must stay below the fixture,
  // clock, files, confirmation and bridge it is built from. The platform's time and the file
  // dialogs each fill two roles, hence the repeated arguments.
  WorkbenchServices services{fixture.platform.storage,
                             fixture.platform.time,
                             fixture.platform.time,
                             monotonicClock,
                             files,
                             files,
                             confirmation,
                             bridge};
  // Declared after the store and services it is built with, so that it would be destroyed before
  // them even without TearDown's reset.
  std::unique_ptr<MainWindow> window;
  testing::TempDir folder;
};

DevService* PhotoImportWindowTest::service = nullptr;

// Follows one photo the whole way: chosen in the real file chooser, sent, answered, imported, then
// undone. The store is compared with its earlier state at each stage, because only the import
// button may change it.
TEST_F(PhotoImportWindowTest, AChosenPhotoBecomesPartsOnTheCanvasAndOneUndoTakesThemAway) {
  const std::string board = fixture.store.addComponent("esp32", 200, 200);
  // Taken after the board was added, so this is the state that undoing the import, and nothing
  // more, must bring back.
  const ComponentList before = fixture.store.getState().components;
  const std::string photo = writePhoto(folder.path / "breadboard.png", 800, 600);

  PhotoImportDialog& dialog = openDialog();
  EXPECT_EQ(dialog.get_allocated_width(), PHOTO_PANEL_WIDTH);
  EXPECT_FALSE(window->workbench().toolbar().is_sensitive());
  // The full list is compared, so a preview, answer or error text showing too early fails as well.
  EXPECT_EQ(testing::visibleTexts(dialog),
            (std::vector<std::string>{"Import from Photo", "Close", PHOTO_IMPORT_NOTE,
                                      CHOOSE_PHOTO_LABEL, NO_PHOTO_CHOSEN}));

  // The answer waits long enough that "Analyzing…" is seen even on a loaded machine.
  ASSERT_TRUE(service->control("/dev/delay", {{"milliseconds", 3000}}));
  // The delay has to be set before this, because choosing the photo is already what sends it;
  // there is no separate send button.
  choose(dialog, photo);
  EXPECT_TRUE(pumpUntil([&] { return shownWithin(dialog, dialog.analyzingLabel()); }, 3000));
  EXPECT_EQ(dialog.fileNameLabel().get_text(), "breadboard.png");
  // The preview fits 12 rem of height, keeping the photo's proportions.
  ASSERT_TRUE(shownWithin(dialog, dialog.previewImage()));
  ASSERT_TRUE(dialog.previewImage().get_pixbuf());
  EXPECT_EQ(dialog.previewImage().get_pixbuf()->get_height(), PHOTO_PREVIEW_MAX_HEIGHT);
  // 800 by 600 brought down to 192 high gives 800 * 192 / 600 = 256.
  EXPECT_EQ(dialog.previewImage().get_pixbuf()->get_width(), 256);
  EXPECT_EQ(dialog.previewImage().get_accessible()->get_name(), PHOTO_PREVIEW_TEXT);

  ASSERT_TRUE(pumpUntil([&] { return shownWithin(dialog, dialog.answerBox()); }));
  EXPECT_FALSE(shownWithin(dialog, dialog.analyzingLabel()));
  EXPECT_EQ(dialog.foundLabel().get_text(), "Found 3 component(s), 3 connection(s)");
  // The panel takes the height of what it shows, within 80 % of the window.
  pumpFor(100);
  EXPECT_LT(dialog.get_allocated_height(), window->get_allocated_height() * 0.8);
  // The lower bound shows that the panel has grown to hold the answer below the preview, not just
  // the picture.
  EXPECT_GT(dialog.get_allocated_height(), PHOTO_PREVIEW_MAX_HEIGHT + 150);
  EXPECT_NE(dialog.answerNotes().get_text().find("[Sample answer"), std::string::npos);
  const Json sent = service->requests().at(RECONSTRUCT);
  ASSERT_EQ(sent.size(), 1u);
  // Comparing the whole body also proves that nothing but the picture is sent, not even the file's
  // name.
  EXPECT_EQ(sent[0], Json({{"imageDataUrl", dataUrlOf(photo)}}));
  // rfind with position 0 tests for a prefix. The letters after the comma are how the PNG
  // signature begins in base64.
  EXPECT_EQ(sent[0].at("imageDataUrl").get<std::string>().rfind("data:image/png;base64,iVBOR", 0),
            0u);
  EXPECT_EQ(fixture.store.getState().components, before);  // nothing until the learner says so

  click(dialog.importButton());
  EXPECT_FALSE(shownWithin(dialog, dialog.answerBox()));
  EXPECT_TRUE(shownWithin(dialog, dialog.importedLabel()));
  EXPECT_EQ(dialog.importedLabel().get_text(), PHOTO_IMPORTED_TEXT);
  const CircuitState& state = fixture.store.getState();
  // The learner's board stays at index 0 and the three imported parts follow it in the answer's
  // order, which is why the battery is looked up at 1.
  ASSERT_EQ(state.components->size(), 4u);
  EXPECT_EQ(state.wires->size(), 3u);
  const Component& battery = *(*state.components)[1];
  EXPECT_EQ(battery.type, "battery");
  EXPECT_EQ(battery.x, 480);
  EXPECT_EQ(battery.y, 320);
  EXPECT_EQ(battery.properties.at("voltage"), 9);
  EXPECT_EQ((*state.components)[3]->type, "led");
  EXPECT_EQ((*state.components)[3]->x, 720);
  // The answer names terminals by index; the wires must carry the ids the store gave the new
  // parts. Here the battery's second terminal leads to the first terminal of the next part.
  EXPECT_EQ((*state.wires)[0]->fromTerminal, battery.terminals[1].id);
  EXPECT_EQ((*state.wires)[0]->toTerminal, (*state.components)[2]->terminals[0].id);
  EXPECT_FALSE(state.selectedId);

  // Closed, the dialog forgets everything but what was imported; Ctrl+Z takes the whole
  // import away at once.
  click(dialog.closeButton());
  ASSERT_TRUE(
      pumpUntil([&] { return findFirst<PhotoImportDialog>(window->workbench()) == nullptr; }));
  EXPECT_EQ(fixture.store.getState().components->size(), 4u);
  // Simulated keys go to the window that has the focus, so the main window must have it before
  // Ctrl+Z is pressed.
  focusWindow("Sparkbench");
  testing::runXdotool({"key", "--clearmodifiers", "ctrl+z"});
  // A single Ctrl+Z must remove three parts and three wires together and leave the board, whose
  // adding was an earlier step.
  ASSERT_TRUE(pumpUntil([&] { return fixture.store.getState().components == before; }));
  EXPECT_TRUE(fixture.store.getState().wires->empty());
  EXPECT_EQ((*fixture.store.getState().components)[0]->id, board);

  PhotoImportDialog& again = openDialog();
  EXPECT_FALSE(shownWithin(again, again.preview()));
  EXPECT_FALSE(shownWithin(again, again.importedLabel()));
  EXPECT_EQ(again.fileNameLabel().get_text(), NO_PHOTO_CHOSEN);
}

// One good photo is analyzed first, so that each refusal can be checked against something: the
// picture, the answer and the file name must survive it, and the request count must stay at 1.
TEST_F(PhotoImportWindowTest, AFileOverTheLimitOrNotAnImageIsRefusedAndNothingIsSent) {
  const std::string photo = writePhoto(folder.path / "first.png", 40, 30);
  const std::string png("\x89PNG\r\n\x1a\n", 8);
  // Eight signature bytes and the rest zeros come to MAX_PHOTO_BYTES + 1, a single byte over the
  // limit. The PNG start makes sure it is the size that is refused, not the kind.
  const std::string tooLarge =
      writeFile(folder.path / "huge.png", png + std::string(MAX_PHOTO_BYTES + 1 - 8, '\0'));
  const std::string text = writeFile(folder.path / "notes.png.txt", "not a picture\n");
  // Only the name says picture: random bytes, an empty file, a download cut off.
  std::string noise;
  // Noise from a formula is the same on each run. It begins with 13 and 151 (7932 % 251), which is
  // not how any of the known picture formats start.
  for (int i = 0; i < 3000; ++i) noise += static_cast<char>((i * 7919 + 13) % 251);
  const std::string random = writeFile(folder.path / "random.png", noise);
  const std::string empty = writeFile(folder.path / "empty.png", "");
  gchar* real = nullptr;
  gsize realLength = 0;
  g_file_get_contents(photo.c_str(), &real, &realLength, nullptr);
  // Half of a real PNG keeps a correct signature and header, so looking at the start of the file
  // alone would not expose it.
  const std::string cut = writeFile(folder.path / "cut.png", std::string(real, realLength / 2));
  g_free(real);

  PhotoImportDialog& dialog = openDialog();
  choose(dialog, photo);
  ASSERT_TRUE(pumpUntil([&] { return shownWithin(dialog, dialog.answerBox()); }));
  ASSERT_EQ(photosReceived(*service), 1u);
  // Kept to compare the pixbuf object itself later: a refused file must not even cause the same
  // picture to be loaded again.
  const auto shownPicture = dialog.previewImage().get_pixbuf();

  choose(dialog, tooLarge);
  EXPECT_TRUE(shownWithin(dialog, dialog.errorLabel()));
  EXPECT_EQ(dialog.errorLabel().get_text(),
            "That image is too large \u2014 try a smaller photo (under 6MB).");
  // A refusal must not start a wait, since no answer would come to end it.
  EXPECT_FALSE(dialog.analyzing());
  // The photo and the answer shown before stay.
  EXPECT_EQ(dialog.previewImage().get_pixbuf(), shownPicture);
  EXPECT_TRUE(shownWithin(dialog, dialog.answerBox()));
  EXPECT_EQ(dialog.fileNameLabel().get_text(), "first.png");

  choose(dialog, text);
  EXPECT_EQ(dialog.errorLabel().get_text(),
            "Could not reconstruct a circuit from that photo. Please try again.");
  EXPECT_TRUE(shownWithin(dialog, dialog.answerBox()));
  for (const std::string& notAPhoto : {random, empty, cut}) {
    SCOPED_TRACE(notAPhoto);
    // The previous refusal left the very same message. Without clearing it, a file that was
    // silently ignored would pass the next check.
    dialog.errorLabel().set_text("");
    dialog.takePhoto(readChosenFile(notAPhoto, FileReadMode::DataUrl, MAX_PHOTO_BYTES));
    EXPECT_EQ(dialog.errorLabel().get_text(),
              "Could not reconstruct a circuit from that photo. Please try again.");
    EXPECT_FALSE(dialog.analyzing());
    EXPECT_TRUE(shownWithin(dialog, dialog.answerBox()));
    EXPECT_EQ(dialog.previewImage().get_pixbuf(), shownPicture);
  }

  pumpFor(300);  // anything sent would have arrived by now
  EXPECT_EQ(photosReceived(*service), 1u);

  // The next good photo clears the message; its type is the one its bytes show.
  const std::string misnamed = (folder.path / "photo.jpg").string();
  // A PNG under a .jpg name: the data URL sent must say image/png, which can only come from the
  // content.
  std::filesystem::copy_file(photo, misnamed);
  choose(dialog, misnamed);
  EXPECT_FALSE(shownWithin(dialog, dialog.errorLabel()));
  ASSERT_TRUE(pumpUntil([&] { return photosReceived(*service) == 2; }));
  const std::string sent =
      service->requests().at(RECONSTRUCT).at(1).at("imageDataUrl").get<std::string>();
  // Cuts after the comma, so only the data URL's header is compared and not the whole picture.
  EXPECT_EQ(sent.substr(0, sent.find(',') + 1), "data:image/png;base64,");
}

TEST_F(PhotoImportWindowTest, EveryFailureGetsItsMessage) {
  const std::string photo = writePhoto(folder.path / "board.png", 40, 30);
  struct Case {
    const char* name;
    Json failure;
    const char* message;
  };
  // Two error codes have a message of their own. Any other code, and a reply that is no JSON at
  // all, fall back to the general one.
  const Case cases[] = {
      {"rate limited",
       {{"status", 429}, {"error", "rate_limited"}},
       "You've sent a lot of requests -- wait a moment and try again."},
      {"not understood",
       {{"status", 502}, {"error", "ai_invalid_response"}},
       "The AI's response couldn't be understood. Try a clearer photo."},
      {"unavailable", {{"status", 503}, {"error", "ai_unavailable"}}, PHOTO_FAILED_MESSAGE},
      {"an HTML page", {{"status", 500}, {"body", "html"}}, PHOTO_FAILED_MESSAGE},
  };
  PhotoImportDialog& dialog = openDialog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Copied because the table is const; the path and the count are the same for each case and are
    // added here. Failing just once keeps a case from reaching into the next.
    Json failure = c.failure;
    failure["path"] = RECONSTRUCT;
    failure["times"] = 1;
    ASSERT_TRUE(service->control("/dev/failures", failure));
    // Hands the photo over directly, as the chooser is not what is tested here.
    dialog.takePhoto(readChosenFile(photo, FileReadMode::DataUrl, MAX_PHOTO_BYTES));
    // The wait must show as soon as takePhoto returns, before the main loop has had a chance to
    // deliver an answer.
    EXPECT_TRUE(dialog.analyzing());
    ASSERT_TRUE(pumpUntil([&] { return !dialog.analyzing(); }));
    EXPECT_EQ(dialog.errorLabel().get_text(), c.message);
    EXPECT_TRUE(shownWithin(dialog, dialog.errorLabel()));
    EXPECT_FALSE(shownWithin(dialog, dialog.answerBox()));
  }
}

TEST_F(PhotoImportWindowTest, WithoutAServiceThePhotoCannotBeSent) {
  // The window from SetUp is tied to the service's address, so it is replaced by one that points
  // to a port where no service is expected.
  window.reset();
  window = std::make_unique<MainWindow>(fixture.store, services, loadResourceImage(ICON_32),
                                        loadResourceImage(BRAND_MARK), "http://127.0.0.1:3001");
  // The chooser's parent was the window just destroyed and has to be set again.
  files.setParent(window.get());
  window->show();
  ASSERT_TRUE(pumpUntil([&] { return window->get_mapped(); }));
  PhotoImportDialog& dialog = openDialog();
  dialog.takePhoto(readChosenFile(writePhoto(folder.path / "p.png", 4, 4), FileReadMode::DataUrl,
                                  MAX_PHOTO_BYTES));
  ASSERT_TRUE(pumpUntil([&] { return !dialog.analyzing(); }));
  EXPECT_EQ(dialog.errorLabel().get_text(),
            "Could not reach the AI assistant. Check your connection and try again.");
}

// Holds every request until the test answers it, in any order.
class HeldRequests : public RequestBridge {
 public:
  RequestId send(HttpRequest request, std::function<void(HttpOutcome)> done) override {
    // Nothing is ever taken out of the list, so a request's index is its place in sending order
    // and held.size() - 1 is the latest. The id returned is that index plus one.
    held.push_back({std::move(request), std::move(done)});
    return held.size();
  }
  // Does nothing on purpose: an answer can still arrive for a photo that has been replaced, and
  // the dialog itself has to ignore it.
  void cancel(RequestId) override {}

  // Calls the stored callback directly, so the dialog has taken the answer when this returns and
  // the test can check it without running the main loop. An index never sent throws from at().
  void answer(std::size_t index, long status, const std::string& body) {
    HttpResponse response;
    response.status = status;
    response.body = body;
    held.at(index).done(HttpOutcome{response, {}});
  }

  struct Held {
    HttpRequest request;
    std::function<void(HttpOutcome)> done;
  };
  std::vector<Held> held;
};

// Tests the dialog alone, without a window or a network. Answers are given by hand, so their order
// and timing are exact.
class PhotoImportDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    photo = readChosenFile(writePhoto(folder.path / "photo.png", 60, 20), FileReadMode::DataUrl,
                           MAX_PHOTO_BYTES);
  }

  testing::StoreFixture fixture;
  testing::NoFiles files;
  HeldRequests requests;
  AssistantApi api{requests, "http://127.0.0.1:3000"};
  std::function<void()> close = [] {};
  // Built from the members above, so it has to stay below them; the close callback does nothing,
  // as no workbench holds this dialog.
  PhotoImportDialog dialog{api, fixture.store, files, close};
  testing::TempDir folder;
  FileChoice photo;
};

TEST_F(PhotoImportDialogTest, AnswersOfEveryKind) {
  struct Case {
    const char* name;
    std::string body;
    const char* found;  // the answer box's line, or null when there is none
    const char* error;  // or null
    bool noCircuit;
  };
  Json many = {{"components", Json::array()}};
  // All the parts share one id, which does not matter here: the count is refused with its own
  // message.
  for (int i = 0; i < 10000; ++i) many["components"].push_back({{"id", "r"}, {"type", "resistor"}});
  Json wired = {{"components", Json::array()}, {"connections", Json::array()}};
  // One more than the limit of 2000. The parts list is empty, yet the message about connections is
  // expected, so the limit must take precedence over "no circuit found".
  for (int i = 0; i < 2001; ++i) {
    wired["connections"].push_back(
        {{"fromId", "a"}, {"fromTerminal", 0}, {"toId", "b"}, {"toTerminal", 0}});
  }
  const Case cases[] = {
      {"nothing recognised",
       R"({"components": [], "connections": [], "notes": "Too dark to tell."})", nullptr, nullptr,
       true},
      {"unknown types only",
       R"({"components": [{"id": "a", "type": "tv"}, {"id": "b", "type": "radio"}]})",
       "Found 2 component(s), 0 connection(s)", nullptr, false},
      {"10,000 components", many.dump(), nullptr,
       "The photo's circuit has more parts than Sparkbench can import (500).", false},
      {"2,001 connections", wired.dump(), nullptr,
       "The photo's circuit has more connections than Sparkbench can import (2000).", false},
      {"not an object", "[1, 2, 3]", nullptr, PHOTO_UNCLEAR_MESSAGE, false},
      {"not JSON", "<html>OK</html>", nullptr, PHOTO_UNCLEAR_MESSAGE, false},
      {"components of the wrong kind", R"({"components": "three"})", nullptr, PHOTO_UNCLEAR_MESSAGE,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog.takePhoto(photo);
    // Each takePhoto sends one request, so the last one held belongs to this case.
    requests.answer(requests.held.size() - 1, 200, c.body);
    EXPECT_FALSE(dialog.analyzing());
    // The answer, error and no-circuit boxes are each checked for being shown or hidden. The cases
    // share one dialog, so a box left over from the case before fails here.
    EXPECT_EQ(shownWithin(dialog, dialog.answerBox()), c.found != nullptr);
    if (c.found) {
      EXPECT_EQ(dialog.foundLabel().get_text(), c.found);
    }
    EXPECT_EQ(shownWithin(dialog, dialog.errorLabel()), c.error != nullptr);
    if (c.error) {
      EXPECT_EQ(dialog.errorLabel().get_text(), c.error);
    }
    EXPECT_EQ(shownWithin(dialog, dialog.noCircuitBox()), c.noCircuit);
  }
  EXPECT_EQ(requests.held[0].request.url, "http://127.0.0.1:3000/api/ai/reconstruct-circuit");

  // The amber box shows the service's remark.
  dialog.takePhoto(photo);
  // Cases 0 and 1 are used again by position from here on, so the table's first two rows must keep
  // their places.
  requests.answer(requests.held.size() - 1, 200, cases[0].body);
  EXPECT_TRUE(shownWithin(dialog, dialog.noCircuitNotes()));
  EXPECT_EQ(dialog.noCircuitNotes().get_text(), "Too dark to tell.");
  EXPECT_FALSE(shownWithin(dialog, dialog.importButton()));

  // Parts of unknown types only: importing changes nothing, and still confirms.
  const auto stateBefore = fixture.store.getStatePtr();
  dialog.takePhoto(photo);
  requests.answer(requests.held.size() - 1, 200, cases[1].body);
  dialog.importAnswer();
  // The state pointer is the same as before, so an import that adds nothing leaves no empty undo
  // step either.
  EXPECT_EQ(fixture.store.getStatePtr(), stateBefore);
  EXPECT_TRUE(shownWithin(dialog, dialog.importedLabel()));
  EXPECT_FALSE(shownWithin(dialog, dialog.answerBox()));
}

TEST_F(PhotoImportDialogTest, OnlyTheLatestPhotosAnswerIsTakenAndOnlyOnce) {
  // The two answers hold one and two parts, so the "Found" line tells which of them the dialog
  // took.
  const std::string loop =
      R"({"components": [{"id": "R", "type": "resistor"}], "connections": []})";
  const std::string pair = R"({"components": [{"id": "R", "type": "resistor"},
      {"id": "L", "type": "led"}], "connections": []})";
  dialog.takePhoto(photo);
  dialog.takePhoto(photo);
  ASSERT_EQ(requests.held.size(), 2u);
  EXPECT_EQ(requests.held[1].request.body, writeJson({{"imageDataUrl", photo.contents}}));

  // The second photo's answer comes first; the first one's, late, is not that photo's circuit.
  requests.answer(1, 200, pair);
  EXPECT_FALSE(dialog.analyzing());
  // Even a failure that belongs to the replaced photo must not put an error over the good answer.
  requests.answer(0, 429, R"({"error": "rate_limited"})");
  EXPECT_FALSE(shownWithin(dialog, dialog.errorLabel()));
  EXPECT_EQ(dialog.foundLabel().get_text(), "Found 2 component(s), 0 connection(s)");

  // While the first photo's answer is awaited, it does not end the wait for the second one.
  dialog.takePhoto(photo);
  dialog.takePhoto(photo);
  // Requests are numbered through the whole test: 2 and 3 are the pair just sent, and 2 is the
  // outdated one.
  requests.answer(2, 200, loop);
  EXPECT_TRUE(dialog.analyzing());
  EXPECT_TRUE(shownWithin(dialog, dialog.analyzingLabel()));
  requests.answer(3, 200, loop);
  EXPECT_FALSE(dialog.analyzing());

  // The length of the undo history is noted so that two calls of importAnswer can be shown to add
  // exactly one step.
  const std::size_t steps = fixture.store.getState().past->size();
  dialog.importAnswer();
  dialog.importAnswer();  // the button is gone: a second import is not possible
  EXPECT_EQ(fixture.store.getState().components->size(), 1u);
  EXPECT_EQ(fixture.store.getState().past->size(), steps + 1);
}

TEST_F(PhotoImportDialogTest, AFileThatCannotBeReadEndsTheWaitAndSendsNothing) {
  dialog.takePhoto(photo);
  FileChoice unreadable;
  unreadable.status = FileChoice::Status::Failed;
  unreadable.name = "gone.png";
  unreadable.error = "No such file or directory";
  // The unreadable file replaces the photo still being awaited: it ends that wait, sends no
  // request, and makes the answer given below an outdated one.
  dialog.takePhoto(unreadable);
  EXPECT_FALSE(dialog.analyzing());
  EXPECT_EQ(dialog.errorLabel().get_text(), PHOTO_FAILED_MESSAGE);
  requests.answer(0, 200, R"({"components": [{"id": "R", "type": "resistor"}]})");
  EXPECT_FALSE(shownWithin(dialog, dialog.answerBox()));  // the earlier photo's answer
  EXPECT_EQ(requests.held.size(), 1u);

  // A cancelled choice changes nothing.
  dialog.takePhoto(FileChoice{});
  // The earlier message is still there, so a cancelled choice neither clears nor replaces what the
  // dialog shows.
  EXPECT_EQ(dialog.errorLabel().get_text(), PHOTO_FAILED_MESSAGE);
  EXPECT_EQ(requests.held.size(), 1u);
}

TEST_F(PhotoImportDialogTest, ImportsLandBesideTheLearnersBoardAndSayWhatIsLoose) {
  fixture.store.addComponent("esp32", 480, 320);  // where the import grid starts
  dialog.takePhoto(photo);
  // The only connection joins battery and resistor, which leaves the LED loose; it is the one part
  // the notes must name.
  requests.answer(0, 200, R"({"components": [{"id": "L", "type": "led"},
      {"id": "B", "type": "battery"}, {"id": "R", "type": "resistor"}],
      "connections": [{"fromId": "B", "fromTerminal": 0, "toId": "R", "toTerminal": 1}],
      "notes": "Dim."})");
  // The notes wait for the import, since what is loose concerns parts that are not on the canvas
  // yet.
  EXPECT_FALSE(shownWithin(dialog, dialog.importNotes()));
  dialog.importAnswer();
  const auto& parts = *fixture.store.getState().components;
  ASSERT_EQ(parts.size(), 4u);
  const Bounds board = componentBounds(*parts[0]);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const Bounds part = componentBounds(*parts[i]);
    // Two boxes overlap only when both their horizontal and vertical ranges do. The comparisons
    // are strict, so parts that merely touch pass: a board from 0 to 10 and a part starting at 10
    // give 10 < 10, which is false.
    EXPECT_FALSE(part.left < board.left + board.width && board.left < part.left + part.width &&
                 part.top < board.top + board.height && board.top < part.top + part.height)
        << parts[i]->type;
  }
  EXPECT_TRUE(shownWithin(dialog, dialog.importNotes()));
  // The layout marks in the label's text are stripped before comparing. The loose parts come
  // first, then the service's own remark on a line of its own.
  EXPECT_EQ(withoutLayoutMarks(dialog.importNotes().get_text().raw()),
            "LED (L) is not connected to anything: wire it up or delete it.\nAI note: Dim.");

  // The next photo starts over without them.
  dialog.takePhoto(photo);
  EXPECT_FALSE(shownWithin(dialog, dialog.importNotes()));
}

TEST(PhotoPreview, PicturesAreScaledDownAndHugeOnesAreNotDecoded) {
  testing::TempDir folder;
  const auto preview = [&](int width, int height) {
    const std::string path = writePhoto(folder.path / "p.png", width, height);
    // 446 by 192 is the box the picture has to fit into.
    return previewOfDataUrl(dataUrlOf(path), 446, 192);
  };
  struct Case {
    int width, height, shownWidth, shownHeight;
  };
  // The tighter side decides the scale. 800 by 600 is bound by height (192 / 600 = 0.32, giving
  // 256 by 192), 2000 by 100 by width (446 / 2000 = 0.223, giving 446 by 22.3, shown as 22). 30 by
  // 20 already fits and is not enlarged.
  for (const Case c : {Case{800, 600, 256, 192}, Case{2000, 100, 446, 22}, Case{30, 20, 30, 20}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto picture = preview(c.width, c.height);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->get_width(), c.shownWidth);
    EXPECT_EQ(picture->get_height(), c.shownHeight);
  }
  // A PNG label on content that is no picture, and an ordinary web address, must both give an
  // empty result instead of an error or a download.
  EXPECT_FALSE(previewOfDataUrl("data:image/png;base64,bm90IGEgcGljdHVyZQ==", 446, 192));
  EXPECT_FALSE(previewOfDataUrl("https://example.com/a.png", 446, 192));

  // The pixel bound is judged from the header, before anything is decoded.
  const std::string square = dataUrlOf(writePhoto(folder.path / "square.png", 100, 100));
  // 100 by 100 is 10000 pixels, so the bound is inclusive: exactly 10000 is let through and 9999
  // is not.
  EXPECT_TRUE(previewOfDataUrl(square, 446, 192, 10000));
  EXPECT_FALSE(previewOfDataUrl(square, 446, 192, 9999));
}

}  // namespace
}  // namespace sparkbench
