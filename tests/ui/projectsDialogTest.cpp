// The "My Projects" dialog on the real main window: the list's order and highlight, the row
// commands and the footer, the import message with files chosen in the desktop's real file
// chooser, and a project exported to a real file, deleted, imported back and found again after
// the program starts anew.
#include <atk/atk.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/circuit/persistence.hpp"
#include "sessionSupport.hpp"
#include "support/badExportFiles.hpp"
#include "support/tempDir.hpp"
#include "ui/circuitPicture.hpp"

namespace sparkbench {
namespace {

using testing::centreOf;
using testing::clickAt;
using testing::pumpFor;
using testing::pumpUntil;
using testing::runXdotool;

// Points a save dialog at a folder. The chooser takes the folder over a little later, and until
// it has, accepting would save the file in the folder it showed before.
void pointSaverAt(Gtk::FileChooserDialog& saver, const std::filesystem::path& folder) {
  saver.set_current_folder(folder.string());
  const std::string file = (folder / saver.get_current_name().raw()).string();
  EXPECT_TRUE(pumpUntil([&] { return saver.get_filename() == file; }))
      << "the save dialog still names " << saver.get_filename();
}

constexpr double MINUTE = 60'000;

std::string accessibleName(Gtk::Widget& widget) {
  const char* name = atk_object_get_name(gtk_widget_get_accessible(widget.gobj()));
  return name != nullptr ? name : "";
}

SettingsChange confirmBeforeDelete(bool on) {
  SettingsChange change;
  change.confirmBeforeDelete = on;
  return change;
}

std::string writeFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> rowNames(ProjectsDialog& dialog) {
  std::vector<std::string> names;
  for (ProjectRow* row : dialog.rows()) names.push_back(row->projectName());
  return names;
}

std::vector<std::string> rowAges(ProjectsDialog& dialog) {
  std::vector<std::string> ages;
  for (ProjectRow* row : dialog.rows()) ages.push_back(row->ageLabel().get_text());
  return ages;
}

// A real click on a widget once it has its place on the screen.
void clickOn(Gtk::Widget& widget) {
  EXPECT_TRUE(pumpUntil([&] { return widget.get_mapped() && widget.get_allocated_width() > 1; }));
  pumpFor(50);
  clickAt(centreOf(widget));
}

bool highlighted(ProjectRow& row) {
  return row.get_style_context()->has_class("active");
}

// The file chooser or save dialog once it is on the screen and ready for the keyboard.
Gtk::FileChooserDialog& waitForFileDialog(GtkFileDialogs& files) {
  EXPECT_TRUE(pumpUntil([&] { return files.openDialog() && files.openDialog()->get_mapped(); }));
  Gtk::FileChooserDialog& dialog = *files.openDialog();
  pumpFor(300);  // the chooser fills its folder view
  // Without a window manager the keyboard goes where the pointer is.
  const testing::ScreenPoint centre = centreOf(dialog);
  runXdotool({"mousemove", std::to_string(centre.x), std::to_string(centre.y)});
  pumpFor(100);
  return dialog;
}

// Chooses a file the way a user does with the keyboard: Ctrl+L opens the chooser's location
// field, the path goes in, Return opens it. The path is put into the field the chooser focused
// rather than typed key by key, which its inline completion would garble.
void chooseByLocation(GtkFileDialogs& files, const std::string& path) {
  Gtk::FileChooserDialog& chooser = waitForFileDialog(files);
  runXdotool({"key", "ctrl+l"});
  ASSERT_TRUE(pumpUntil([&] { return dynamic_cast<Gtk::Entry*>(chooser.get_focus()) != nullptr; }));
  auto* location = dynamic_cast<Gtk::Entry*>(chooser.get_focus());
  location->set_text(path);
  location->set_position(-1);
  pumpFor(200);
  runXdotool({"key", "Return"});
  EXPECT_TRUE(pumpUntil([&] { return files.openDialog() == nullptr; }, 20000));
  pumpFor(50);
}

// The workbench on the in-memory platform with a clock the test moves, the real file dialogs
// and a scripted confirmation box.
class ProjectsDialogTest : public ::testing::Test {
 protected:
  ProjectsDialogTest() {
    installStyleSheet();
    window.emplace(store, services, loadResourceImage(ICON_32), loadResourceImage(BRAND_MARK));
    files.setParent(&*window);
    window->show();
    EXPECT_TRUE(pumpUntil([&] { return window->workbench().canvas().get_mapped(); }));
    pumpFor(50);
  }
  ~ProjectsDialogTest() override {
    window.reset();
    pumpFor(20);
  }

  Toolbar& toolbar() { return window->workbench().toolbar(); }
  ProjectsDialog* dialog() {
    return testing::findNamed<ProjectsDialog>(window->workbench(), "projects-dialog");
  }
  ProjectsDialog& open() {
    toolbar().dialogButton(ToolbarDialog::Projects)->clicked();
    EXPECT_TRUE(pumpUntil([&] { return dialog() != nullptr && dialog()->get_mapped(); }));
    pumpFor(20);
    return *dialog();
  }
  void close() {
    dialog()->closeButton().clicked();
    EXPECT_TRUE(pumpUntil([&] { return dialog() == nullptr; }));
    pumpFor(20);
  }
  const std::vector<Project>& projects() const { return *store.getState().projects; }
  const Project& active() const {
    return *findProject(store.getState().projects, *store.getState().activeProjectId);
  }
  // Imports `text` through the real chooser, from a file in the temporary folder.
  void importFile(const std::string& fileName, const std::string& text) {
    const std::string path = writeFile(folder.path / fileName, text);
    dialog()->importButton().clicked();
    Gtk::FileChooserDialog& chooser = waitForFileDialog(files);
    // The chooser selects the file once it has read the folder; until then it refuses Accept.
    chooser.select_filename(path);
    EXPECT_TRUE(pumpUntil([&] { return chooser.get_filename() == path; }));
    chooser.response(Gtk::RESPONSE_ACCEPT);
    EXPECT_TRUE(pumpUntil([&] { return files.openDialog() == nullptr; }));
    pumpFor(20);
  }

  testing::TempDir folder;
  testing::FakePlatform platform;
  CircuitStore store{platform.platform()};
  GtkFileDialogs files;
  testing::ScriptedConfirmation confirmation;
  testing::StillClock monotonicClock;
  testing::UnansweredRequests requests;
  WorkbenchServices services{platform.storage, platform.time, platform.time,
                             monotonicClock,   files,         files,
                             confirmation,     requests};
  std::optional<MainWindow> window;
};

TEST_F(ProjectsDialogTest, ListsTheMostRecentFirstAndFollowsTheActiveProject) {
  const std::string first = active().id;
  platform.time.advance(120 * MINUTE);
  // Creating a project saves the one it leaves: both now carry the same time.
  store.createProject("Lab B");
  platform.time.advance(5 * MINUTE);

  ProjectsDialog& projects = open();
  EXPECT_EQ(projects.get_allocated_width(), PROJECTS_PANEL_WIDTH);
  EXPECT_EQ(rowNames(projects), (std::vector<std::string>{"Untitled Project", "Lab B"}));
  EXPECT_EQ(rowAges(projects), (std::vector<std::string>{"5m ago", "5m ago"}));
  EXPECT_FALSE(highlighted(*projects.rows()[0]));
  EXPECT_TRUE(highlighted(*projects.rows()[1]));

  // Opening the first one saves Lab B's circuit, "just now"; the rows stay where they are while
  // the dialog is open, so nothing moves under the pointer.
  clickAt(centreOf(projects.rows()[0]->nameButton()));
  ASSERT_TRUE(pumpUntil([&] { return active().id == first; }));
  EXPECT_EQ(dialog(), &projects);  // still open
  EXPECT_EQ(rowNames(projects), (std::vector<std::string>{"Untitled Project", "Lab B"}));
  EXPECT_EQ(rowAges(projects), (std::vector<std::string>{"5m ago", "just now"}));
  EXPECT_TRUE(highlighted(*projects.rows()[0]));
  EXPECT_FALSE(highlighted(*projects.rows()[1]));

  // The next opening lists Lab B first.
  close();
  ProjectsDialog& reopened = open();
  EXPECT_EQ(rowNames(reopened), (std::vector<std::string>{"Lab B", "Untitled Project"}));
  EXPECT_EQ(rowAges(reopened), (std::vector<std::string>{"just now", "5m ago"}));
  EXPECT_FALSE(highlighted(*reopened.rows()[0]));
  EXPECT_TRUE(highlighted(*reopened.rows()[1]));

  // Every control carries its name for assistive technology.
  ProjectRow& row = *reopened.rows()[0];
  const std::pair<Gtk::Widget*, const char*> controls[] = {
      {&row.nameButton(), "Lab B"},
      {&row.renameButton(), "Rename"},
      {&row.duplicateButton(), "Duplicate"},
      {&row.exportButton(), "Export"},
      {&row.deleteButton(), "Delete"},
      {&reopened.closeButton(), "Close"},
      {&reopened.newProjectButton(), "New Project"},
      {&reopened.importButton(), "Import"},
  };
  for (const auto& [widget, name] : controls) {
    SCOPED_TRACE(name);
    EXPECT_EQ(accessibleName(*widget), name);
  }
}

TEST_F(ProjectsDialogTest, ALongListScrollsInsideAPanelOfAtMostFourFifthsOfTheWindow) {
  for (int i = 0; i < 30; ++i) store.createProject("Project " + std::to_string(i));
  store.renameProject(active().id, std::string(200, 'W'));
  ProjectsDialog& projects = open();
  ASSERT_TRUE(pumpUntil([&] { return projects.rows().back()->get_allocated_width() > 1; }));
  pumpFor(100);
  const int windowHeight = window->get_allocated_height();
  EXPECT_LE(projects.get_allocated_height(), windowHeight * 4 / 5 + 1);
  EXPECT_GT(projects.get_allocated_height(), windowHeight / 2);
  // A long name is shortened, it does not widen the panel.
  EXPECT_EQ(projects.get_allocated_width(), PROJECTS_PANEL_WIDTH);
  EXPECT_EQ(projects.rows().size(), 31u);
}

// Ten thousand projects: only the rows in view (and a few around them) are made, the list is as
// tall as all of them, and scrolling to its end shows the oldest project in its place.
TEST_F(ProjectsDialogTest, ManyProjectsAreListedWithRowsMadeAsTheyScrollIntoView) {
  constexpr int COUNT = 10000;
  Json list = Json::array();
  for (int i = 0; i < COUNT; ++i) {
    const std::string id = "p" + std::to_string(i);
    list.push_back(
        {{"id", id},
         {"name", "Project " + std::to_string(i)},
         {"updatedAt", 1000.0 + i},
         {"activeCircuitId", id + "-c"},
         {"circuits",
          Json::array(
              {{{"id", id + "-c"},
                {"name", "Circuit 1"},
                {"circuit", {{"components", Json::array()}, {"wires", Json::array()}}}}})}});
  }
  platform.storage.values[PROJECTS_KEY] = list.dump();
  store.initProjects();
  ProjectsDialog& projects = open();
  ASSERT_TRUE(pumpUntil([&] { return projects.rows().front()->get_allocated_width() > 1; }));
  pumpFor(50);
  EXPECT_EQ(projects.listedCount(), static_cast<std::size_t>(COUNT));
  EXPECT_LT(projects.rows().size(), 100u);
  EXPECT_EQ(projects.rows().front()->projectName(), "Project 9999");  // the most recent

  Glib::RefPtr<Gtk::Adjustment> scroll = projects.scroller().get_vadjustment();
  const double rowPitch = scroll->get_upper() / COUNT;
  EXPECT_GT(rowPitch, 20);  // the whole list's height, not only the rows made
  scroll->set_value(scroll->get_upper() - scroll->get_page_size());
  ProjectRow* oldest = nullptr;
  ASSERT_TRUE(pumpUntil([&] {
    oldest = projects.rowFor("p0");
    return oldest != nullptr && oldest->get_mapped() && oldest->get_allocated_width() > 1;
  }));
  EXPECT_EQ(projects.rows().back(), oldest);
  EXPECT_LT(projects.rows().size(), 100u);
  EXPECT_EQ(projects.rowFor("p9999"), nullptr);
  // In its place: as far down the list as if every row above it were there.
  int x = 0;
  int y = 0;
  Gtk::Widget* rowBox = dynamic_cast<Gtk::Bin&>(*projects.scroller().get_child()).get_child();
  oldest->translate_coordinates(*rowBox, 0, 0, x, y);
  EXPECT_NEAR(y, (COUNT - 1) * rowPitch, rowPitch);
  // It works like any row.
  clickOn(oldest->nameButton());
  EXPECT_TRUE(pumpUntil([&] { return store.getState().activeProjectId == "p0"; }));
}

TEST_F(ProjectsDialogTest, RenamesOneRowAtATimeWithTheTrimmedText) {
  store.createProject("Second");
  ProjectsDialog& projects = open();
  ProjectRow& top = *projects.rows()[0];
  clickAt(centreOf(top.renameButton()));
  ASSERT_TRUE(pumpUntil([&] { return top.renameField().has_focus(); }));
  EXPECT_FALSE(top.nameButton().get_visible());
  EXPECT_EQ(top.renameField().get_text(), top.projectName());
  runXdotool({"type", "--delay", "20", "  Lab 1  "});
  runXdotool({"key", "Return"});
  ASSERT_TRUE(pumpUntil([&] { return !top.renameField().get_visible(); }));
  EXPECT_EQ(projects.rows()[0]->projectName(), "Lab 1");
  EXPECT_TRUE(top.nameButton().get_visible());

  // Renaming a second row ends the first one's rename; a blank name keeps the old one.
  ProjectRow& other = *projects.rows()[1];
  top.renameButton().clicked();
  pumpFor(20);
  top.renameField().set_text("Lab 2");
  other.renameButton().clicked();
  pumpFor(20);
  EXPECT_FALSE(top.renameField().get_visible());
  EXPECT_TRUE(other.renameField().has_focus());
  EXPECT_EQ(findProject(store.getState().projects, top.projectId())->name, "Lab 2");
  const std::string otherName = other.projectName();
  other.renameField().set_text("   ");
  runXdotool({"key", "Return"});
  ASSERT_TRUE(pumpUntil([&] { return !other.renameField().get_visible(); }));
  EXPECT_EQ(findProject(store.getState().projects, other.projectId())->name, otherName);
  // Renaming keeps the time: the order stays.
  EXPECT_EQ(rowNames(projects), (std::vector<std::string>{"Lab 2", otherName}));

  // A rename in progress is forgotten when the dialog closes.
  top.renameButton().clicked();
  pumpFor(20);
  close();
  ProjectsDialog& again = open();
  for (ProjectRow* row : again.rows()) EXPECT_TRUE(row->nameButton().get_visible());
}

TEST_F(ProjectsDialogTest, DuplicateAndNewProjectOpenWhatTheyMake) {
  store.renameProject(active().id, "Lab 1");
  store.addComponent("battery", 200, 200);  // not saved yet
  ProjectsDialog& projects = open();
  projects.rows()[0]->duplicateButton().clicked();
  EXPECT_EQ(active().name, "Lab 1 (copy)");
  EXPECT_EQ(store.getState().components->size(), 1u);
  EXPECT_TRUE(highlighted(*projects.rowFor(active().id)));

  projects.newProjectButton().clicked();
  EXPECT_EQ(active().name, "Untitled Project");
  EXPECT_EQ(rowNames(projects)[0], "Untitled Project");  // new rows come in at the top
  // The new row takes its place on the screen, and so does the new circuit's tab.
  EXPECT_TRUE(pumpUntil(
      [&] { return projects.rowFor(active().id)->renameButton().get_allocated_width() > 1; },
      5000));
  EXPECT_TRUE(pumpUntil(
      [&] { return window->workbench().tabStrip().tabs().at(0)->get_allocated_width() > 1; },
      5000));
  EXPECT_TRUE(store.getState().components->empty());
  EXPECT_EQ(projects.rows().size(), 3u);
  EXPECT_TRUE(highlighted(*projects.rowFor(active().id)));

  // Further new projects get the first free number, a freed name is used again.
  projects.newProjectButton().clicked();
  EXPECT_EQ(active().name, "Untitled Project 2");
  projects.newProjectButton().clicked();
  EXPECT_EQ(active().name, "Untitled Project 3");
  store.renameProject(active().id, "Lab 3");
  projects.newProjectButton().clicked();
  EXPECT_EQ(active().name, "Untitled Project 3");
  EXPECT_EQ(rowNames(projects),
            (std::vector<std::string>{"Untitled Project 3", "Lab 3", "Untitled Project 2",
                                      "Untitled Project", "Lab 1 (copy)", "Lab 1"}));
}

TEST_F(ProjectsDialogTest, DeleteAlwaysAsksAndTheLastProjectMakesWayForAFreshOne) {
  struct Case {
    const char* name;
    bool confirmSetting;
    bool answer;
    bool deleted;
  };
  // A whole project is never lost to one slip: it asks even with part confirmations off.
  const Case cases[] = {
      {"setting off, OK", false, true, true},
      {"setting off, Cancel", false, false, false},
      {"setting on, OK", true, true, true},
      {"setting on, Cancel", true, false, false},
  };
  ProjectsDialog& projects = open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string doomed = store.createProject("Lab \"7\"");
    store.updateSettings(confirmBeforeDelete(c.confirmSetting));
    confirmation.questions.clear();
    confirmation.answer = c.answer;
    const std::size_t count = projects.rows().size();
    Gtk::Button& del = projects.rowFor(doomed)->deleteButton();
    ASSERT_TRUE(pumpUntil([&] { return del.get_allocated_width() > 1; }));
    pumpFor(20);
    clickAt(centreOf(del));
    ASSERT_TRUE(pumpUntil([&] { return !confirmation.questions.empty(); }));
    pumpFor(20);
    EXPECT_EQ(confirmation.questions,
              std::vector<std::string>{"Delete the project \"Lab \"7\"\" and its 1 circuit?"});
    EXPECT_EQ(findProject(store.getState().projects, doomed) == nullptr, c.deleted);
    EXPECT_EQ(projects.rows().size(), c.deleted ? count - 1 : count);
  }
  // The question counts the project's circuits.
  store.addCircuit("Circuit 2");
  confirmation.questions.clear();
  confirmation.answer = false;
  projects.rowFor(active().id)->deleteButton().clicked();
  pumpFor(20);
  EXPECT_EQ(
      confirmation.questions,
      std::vector<std::string>{"Delete the project \"" + active().name + "\" and its 2 circuits?"});

  confirmation.answer = true;
  while (projects.rows().size() > 1) {
    projects.rows().back()->deleteButton().clicked();
    pumpFor(20);
  }
  const std::string last = active().id;
  store.renameProject(last, "Keep me?");
  projects.rows()[0]->deleteButton().clicked();
  pumpFor(20);
  ASSERT_EQ(projects.rows().size(), 1u);
  EXPECT_EQ(rowNames(projects), (std::vector<std::string>{"Untitled Project"}));
  EXPECT_NE(active().id, last);
  EXPECT_TRUE(highlighted(*projects.rows()[0]));
}

TEST_F(ProjectsDialogTest, ImportShowsItsMessageForFilesThatAreNoExportUntilTheNextImport) {
  ProjectsDialog& projects = open();
  const std::string activeId = active().id;

  // The chooser offers JSON files.
  projects.importButton().clicked();
  Gtk::FileChooserDialog& chooser = waitForFileDialog(files);
  ASSERT_TRUE(chooser.get_filter());
  EXPECT_EQ(chooser.get_filter()->get_name(), "JSON files");
  EXPECT_EQ(chooser.list_filters().size(), 1u);
  chooser.response(Gtk::RESPONSE_CANCEL);  // cancelling does nothing
  ASSERT_TRUE(pumpUntil([&] { return files.openDialog() == nullptr; }));
  EXPECT_EQ(projects.message(), "");
  EXPECT_EQ(projects.rows().size(), 1u);

  // Each refusal says where the file is wrong, in the words of the headless tool.
  struct Case {
    const char* name;
    const char* file;
    const char* text;
    const char* whyNot;
  };
  const Case refused[] = {
      {"not JSON", "notes.json", "these are my notes, not a project",
       "not valid JSON: unexpected text at line 1, column 2"},
      {"JSON of another shape", "circuit.json", "{\"components\": [], \"wires\": []}",
       "version: expected a number, missing"},
      {"an export without circuits", "empty.json",
       "{\"version\": 2, \"name\": \"X\", \"circuits\": [], \"activeCircuitId\": \"c\"}",
       "circuits: expected an array of at least one circuit, found an array"},
  };
  const auto expectRefused = [&](const std::string& whyNot) {
    EXPECT_EQ(projects.message(), "That file is not a valid project export: " + whyNot + ".");
    EXPECT_TRUE(projects.messageLabel().get_visible());
    EXPECT_EQ(projects.rows().size(), 1u);
    EXPECT_EQ(store.getState().projects->size(), 1u);
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    importFile(c.file, c.text);
    expectRefused(c.whyNot);
  }
  // The file's bytes are judged as they are, so a file that is not UTF-8 text, cut short or
  // holding a number too large is named exactly as the headless tool names it.
  for (const testing::BadExportFile& bad : testing::badExportFiles()) {
    SCOPED_TRACE(bad.name);
    importFile("bad.json", bad.bytes);
    expectRefused(bad.reason);
  }

  // A cancelled chooser leaves the message; a valid file (here with a byte-order mark) clears
  // it and is listed at the top, while the active project stays.
  projects.importButton().clicked();
  waitForFileDialog(files).response(Gtk::RESPONSE_CANCEL);
  ASSERT_TRUE(pumpUntil([&] { return files.openDialog() == nullptr; }));
  EXPECT_EQ(projects.message(), invalidExportMessage(testing::badExportFiles().back().reason));
  platform.time.advance(MINUTE);
  importFile(
      "valid.json",
      "\xEF\xBB\xBF{\"version\": 1, \"name\": \"From a teacher\", \"activeCircuitId\": \"c1\","
      " \"circuits\": [{\"id\": \"c1\", \"name\": \"Circuit 1\","
      " \"circuit\": {\"components\": [], \"wires\": []}}]}");
  EXPECT_EQ(projects.message(), "");
  EXPECT_FALSE(projects.messageLabel().get_visible());
  EXPECT_EQ(rowNames(projects), (std::vector<std::string>{"From a teacher", "Untitled Project"}));
  EXPECT_EQ(active().id, activeId);

  // The message does not outlive the dialog.
  importFile("again.json", "not json");
  EXPECT_EQ(projects.message(),
            invalidExportMessage("not valid JSON: unexpected text at line 1, column 2"));
  close();
  EXPECT_EQ(open().message(), "");
}

TEST_F(ProjectsDialogTest, ExportOffersTheProjectNameAsAJsonFile) {
  store.renameProject(active().id, "Lab 1");
  store.addComponent("resistor", 200, 200);  // unsaved edits are exported too
  ProjectsDialog& projects = open();
  projects.rows()[0]->exportButton().clicked();
  Gtk::FileChooserDialog& saver = waitForFileDialog(files);
  EXPECT_EQ(saver.get_current_name(), "Lab 1.json");
  ASSERT_TRUE(saver.get_filter());
  std::vector<std::string> filters;
  for (const auto& filter : saver.list_filters()) filters.push_back(filter->get_name());
  EXPECT_EQ(filters.size(), 2u);  // JSON, then all files
  pointSaverAt(saver, folder.path);
  saver.response(Gtk::RESPONSE_ACCEPT);
  ASSERT_TRUE(pumpUntil([&] { return files.openDialog() == nullptr; }));
  const std::string text = readFile(folder.path / "Lab 1.json");
  EXPECT_EQ(text, *store.exportProject(active().id));
  ReadResult<ProjectExport> read = readProjectExport(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value->name, "Lab 1");
  EXPECT_EQ(read.value->circuits.at(0).circuit.components->size(), 1u);
  EXPECT_EQ(projects.message(), "");
}

TEST_F(ProjectsDialogTest, ExportPictureSavesTheCanvasCircuitAsAPng) {
  store.addComponent("battery", 200, 200);
  store.addComponent("led", 400, 240);
  ProjectsDialog& projects = open();
  clickOn(projects.pictureButton());
  Gtk::FileChooserDialog& saver = waitForFileDialog(files);
  EXPECT_EQ(saver.get_current_name(), "Circuit 1.png");
  saver.set_current_folder(folder.path.string());
  pumpFor(100);
  saver.response(Gtk::RESPONSE_ACCEPT);
  ASSERT_TRUE(pumpUntil([&] { return files.openDialog() == nullptr; }));
  const std::filesystem::path file = folder.path / "Circuit 1.png";
  ASSERT_TRUE(std::filesystem::exists(file));
  auto png = Cairo::ImageSurface::create_from_png(file.string());
  const CircuitState& state = store.getState();
  const Bounds bounds = pictureBounds(pictureScene(state.components, state.wires, {}));
  EXPECT_EQ(png->get_width(), static_cast<int>(2 * bounds.width));
  EXPECT_EQ(png->get_height(), static_cast<int>(2 * bounds.height));
  EXPECT_EQ(projects.message(), "");
}

// The whole story with the mouse on the real program: a second circuit and a second project,
// exported to a file through the save dialog, deleted, imported back through the file
// chooser, and still there after the program starts again.
TEST(ProjectsRoundTrip, ExportDeleteImportAndRestart) {
  testing::TempDir folder;
  const std::filesystem::path storageFile = folder.path / "storage.sqlite3";
  const std::filesystem::path exportFile = folder.path / "Lab 1.json";
  {
    testing::Session session(storageFile);
    CircuitStore& store = *session.store;
    ProjectsDialog* projects = &session.openProjects();
    clickOn((projects->newProjectButton()));
    ASSERT_TRUE(pumpUntil([&] { return store.getState().projects->size() == 2; }));
    const std::string labId = *store.getState().activeProjectId;
    clickOn((projects->rowFor(labId)->renameButton()));
    ASSERT_TRUE(pumpUntil([&] { return projects->rowFor(labId)->renameField().has_focus(); }));
    runXdotool({"type", "--delay", "20", "Lab 1"});
    runXdotool({"key", "Return"});
    ASSERT_TRUE(
        pumpUntil([&] { return findProject(store.getState().projects, labId)->name == "Lab 1"; }));
    clickOn((projects->closeButton()));
    ASSERT_TRUE(pumpUntil([&] { return session.projects() == nullptr; }));

    // A second circuit in Lab 1, with a part on it.
    CircuitTabStrip& tabs = session.window->workbench().tabStrip();
    clickOn((tabs.addButton()));
    ASSERT_TRUE(pumpUntil([&] { return tabs.tabs().size() == 2; }));
    store.addComponent("battery", 200, 200);

    projects = &session.openProjects();
    clickOn((projects->rowFor(labId)->exportButton()));
    Gtk::FileChooserDialog& saver = waitForFileDialog(session.files);
    EXPECT_EQ(saver.get_current_name(), "Lab 1.json");
    // The suggested name stays; the dialog is pointed at the folder (typing a folder path lets
    // the chooser complete it inline with a file already there) and accepted with the keyboard.
    pointSaverAt(saver, folder.path);
    runXdotool({"key", "Return"});
    ASSERT_TRUE(pumpUntil([&] { return session.files.openDialog() == nullptr; }, 20000));
    ASSERT_TRUE(pumpUntil([&] { return std::filesystem::exists(exportFile); }));
    const std::string exported = readFile(exportFile);
    EXPECT_EQ(exported, *store.exportProject(labId));

    clickOn((projects->rowFor(labId)->deleteButton()));
    ASSERT_TRUE(
        pumpUntil([&] { return findProject(store.getState().projects, labId) == nullptr; }));
    EXPECT_EQ(rowNames(*projects), (std::vector<std::string>{"Untitled Project"}));

    clickOn((projects->importButton()));
    chooseByLocation(session.files, exportFile.string());
    ASSERT_TRUE(pumpUntil([&] { return projects->rows().size() == 2; }));
    EXPECT_EQ(projects->message(), "");
    EXPECT_EQ(rowNames(*projects), (std::vector<std::string>{"Lab 1", "Untitled Project"}));
    clickOn((projects->closeButton()));
    ASSERT_TRUE(pumpUntil([&] { return session.projects() == nullptr; }));
  }

  testing::Session again(storageFile);
  const std::vector<Project>& projects = *again.store->getState().projects;
  ASSERT_EQ(projects.size(), 2u);
  const Project& lab = projects[1];
  EXPECT_EQ(lab.name, "Lab 1");
  ASSERT_EQ(lab.circuits.size(), 2u);
  EXPECT_EQ(lab.circuits[0].name, "Circuit 1");
  EXPECT_EQ(lab.circuits[1].name, "Circuit 2");
  ASSERT_EQ(lab.circuits[1].circuit.components->size(), 1u);
  EXPECT_EQ((*lab.circuits[1].circuit.components)[0]->type, "battery");
  EXPECT_EQ(lab.activeCircuitId, lab.circuits[1].id);
  // Opening it shows its two circuits as tabs.
  ProjectsDialog& dialog = again.openProjects();
  clickOn((dialog.rowFor(lab.id)->nameButton()));
  CircuitTabStrip& tabs = again.window->workbench().tabStrip();
  ASSERT_TRUE(pumpUntil([&] { return tabs.tabs().size() == 2; }));
  EXPECT_EQ(tabs.tabs()[1]->nameLabel().get_text(), "Circuit 2");
  EXPECT_EQ(again.store->getState().components->size(), 1u);
}

}  // namespace
}  // namespace sparkbench
