// The window tells the user when their work is not being kept, on real storage files: a full
// store (SQLite's own page limit), a read of the project list that fails.
#include <gtest/gtest.h>

#include <memory>

#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/sqliteKeyValueStore.hpp"
#include "host/styleSheet.hpp"
#include "layoutTestSupport.hpp"
#include "lib/circuit/pendingWriteStore.hpp"
#include "lib/circuit/persistence.hpp"
#include "support/tempDir.hpp"

namespace sparkbench::testing {
namespace {

// The real store, whose next read of one key fails on request, as a damaged page would.
class FailNextRead : public KeyValueStore {
 public:
  explicit FailNextRead(KeyValueStore& inner) : inner_(inner) {}
  std::optional<std::string> get(const std::string& key) override { return inner_.get(key); }
  // The failure is not used up by one read: each read of failKey fails until the test changes that
  // field, so a retry can fail first and succeed later. get() still passes straight through, so
  // only callers of read() meet the failure.
  StoredRead read(const std::string& key) override {
    if (key == failKey) return StoredRead{StoredRead::Status::Failed, {}, "disk I/O error"};
    return inner_.read(key);
  }
  bool set(const std::string& key, const std::string& value) override {
    return inner_.set(key, value);
  }
  bool remove(const std::string& key) override { return inner_.remove(key); }
  std::string writeFailure() const override { return inner_.writeFailure(); }
  std::optional<std::string> takeNotice() override { return inner_.takeNotice(); }
  std::string failKey;

 private:
  // Held by reference and not owned, so the wrapped store has to outlive this one.
  KeyValueStore& inner_;
};

// The window over a real storage file, every write through the keeper as in the program.
struct BannerSession {
  // Builds the chain from the file upwards, each object taking a reference to ones made before it.
  // failKey is set before the keeper and the circuit store exist, so reads made during start-up
  // already fail.
  explicit BannerSession(const std::filesystem::path& file, const std::string& failKey = "") {
    std::string error;
    sqlite = SqliteKeyValueStore::open(file, error);
    EXPECT_TRUE(sqlite) << error;
    failing = std::make_unique<FailNextRead>(*sqlite);
    failing->failKey = failKey;
    keeper = std::make_unique<PendingWriteStore>(*failing);
    installStyleSheet();
    applyTheme("light");
    themes = std::make_unique<WindowThemeApplier>(*keeper);
    store = std::make_unique<CircuitStore>(StorePlatform{*keeper, timers, clock, *themes});
    services = std::make_unique<WorkbenchServices>(WorkbenchServices{
        *keeper, timers, clock, monotonicClock, files, files, confirmation, requests});
    window = std::make_unique<MainWindow>(*store, *services, loadResourceImage(ICON_32),
                                          loadResourceImage(BRAND_MARK));
    window->watchStorage(*store, *keeper);
    window->show();
    // Start-up finishes inside the event loop. Tests dereference activeProjectId, so the session
    // is not handed over until it has a value, even when the project list could not be read.
    EXPECT_TRUE(pumpUntil([&] { return store->getState().activeProjectId.has_value(); }));
    pumpFor(50);
  }
  ~BannerSession() {
    // The window goes first and the loop runs on briefly while the stores it was given still
    // exist, so events left over from closing it find them alive.
    window.reset();
    pumpFor(20);
  }
  StorageBanner& banner() { return *window->storageBanner(); }
  // Sends a pointer click to the button's centre, which needs the button on screen and its place
  // settled, hence the waits. A failed ASSERT here returns from click() only; the calling test
  // goes on.
  void click(Gtk::Button& button) {
    ASSERT_TRUE(pumpUntil([&] { return button.get_mapped(); }));
    pumpFor(50);
    clickAt(centreOf(button));
    pumpFor(50);
  }

  // The order of these members matters: they are destroyed from the last to the first, so each
  // goes before the objects it refers to, with the database last.
  std::unique_ptr<SqliteKeyValueStore> sqlite;
  std::unique_ptr<FailNextRead> failing;
  std::unique_ptr<PendingWriteStore> keeper;
  GtkTimerScheduler timers;
  SystemClock clock;
  StillClock monotonicClock;
  GtkFileDialogs files;
  ScriptedConfirmation confirmation;
  UnansweredRequests requests;
  std::unique_ptr<WorkbenchServices> services;
  std::unique_ptr<WindowThemeApplier> themes;
  std::unique_ptr<CircuitStore> store;
  std::unique_ptr<MainWindow> window;
};

// Reads the project list through a second connection, so it sees what has reached the file and not
// what the session still holds in memory. A missing key gives an empty string; a failed open does
// too, but also fails the test.
std::string storedProjects(const std::filesystem::path& file) {
  std::string error;
  auto other = SqliteKeyValueStore::open(file, error);
  EXPECT_TRUE(other) << error;
  return other ? other->get(PROJECTS_KEY).value_or("") : "";
}

TEST(StorageBanner, AFullStoreIsShownUntilAWriteSucceedsAndTheWorkIsWrittenThen) {
  TempDir dir;
  const auto file = dir.path / "storage.sqlite3";
  BannerSession session(file);
  EXPECT_FALSE(session.banner().get_visible());
  // No room for one more page: a long name needs several.
  session.sqlite->limitPages(1);
  const std::string id = *session.store->getState().activeProjectId;
  // SQLite does not lower its page limit below the file's present size, so the file cannot grow.
  // The long name makes sure the save cannot fit into space left in the pages already there.
  session.store->renameProject(id, std::string(20000, 'n'));
  session.store->addComponent("led", 0, 0);
  session.store->flushPendingSave();
  ASSERT_TRUE(pumpUntil([&] { return session.banner().get_mapped(); }));
  EXPECT_EQ(session.banner().text(), "Your work is not being saved: the disk is full");
  EXPECT_EQ(session.banner().firstButton().get_label(), "Try again");
  EXPECT_EQ(storedProjects(file).find("nnnnnnnn"), std::string::npos);

  session.click(session.banner().firstButton());  // still full: still shown
  EXPECT_TRUE(session.banner().get_visible());

  session.sqlite->limitPages(1000000);
  session.click(session.banner().firstButton());
  EXPECT_TRUE(pumpUntil([&] { return !session.banner().get_visible(); }));
  const std::string stored = storedProjects(file);
  // Nothing was edited after the limit was raised, so both the name and the LED must come from the
  // work held back while the store was full.
  EXPECT_NE(stored.find(std::string(20000, 'n')), std::string::npos);
  EXPECT_NE(stored.find("\"led\""), std::string::npos);
}

TEST(StorageBanner, AFailedReadOffersRetryAndAFreshListAndWritesNothingUntilAsked) {
  TempDir dir;
  const auto file = dir.path / "storage.sqlite3";
  const std::string mine =
      R"([{"id":"p1","name":"Mine","updatedAt":5,"activeCircuitId":"c1","circuits":)"
      R"([{"id":"c1","name":"Circuit 1","circuit":{"components":[],"wires":[]}}]}])";
  {
    // The block closes this connection before a session opens the same file.
    std::string error;
    auto seed = SqliteKeyValueStore::open(file, error);
    ASSERT_TRUE(seed) << error;
    seed->set(PROJECTS_KEY, mine);
  }
  enum class Answer { Retry, FreshList };
  // Both answers run in turn on the same file, so the Retry pass has to put the seeded list back
  // before it ends.
  for (Answer answer : {Answer::Retry, Answer::FreshList}) {
    SCOPED_TRACE(answer == Answer::Retry ? "retry" : "fresh list");
    BannerSession session(file, PROJECTS_KEY);
    ASSERT_TRUE(pumpUntil([&] { return session.banner().get_mapped(); }));
    EXPECT_NE(
        session.banner().text().find("The stored projects could not be read (disk I/O error)"),
        std::string::npos);
    EXPECT_EQ(session.banner().firstButton().get_label(), "Retry");
    EXPECT_EQ(session.banner().secondButton().get_label(), "Continue with a fresh list");
    // An edit and a flush while the list is unreadable must leave the file exactly as seeded,
    // checked below after a failed retry as well.
    session.store->addComponent("led", 0, 0);
    session.store->flushPendingSave();
    session.click(session.banner().firstButton());  // the read fails again
    EXPECT_TRUE(session.banner().get_visible());
    EXPECT_EQ(storedProjects(file), mine);

    session.failing->failKey.clear();
    if (answer == Answer::Retry) {
      session.click(session.banner().firstButton());
      EXPECT_TRUE(pumpUntil([&] { return !session.banner().get_visible(); }));
      EXPECT_EQ(session.store->getState().activeProjectId, "p1");
      // Mine, then the fresh project with the LED placed while the list was unreadable.
      const Json stored = Json::parse(storedProjects(file));
      ASSERT_EQ(stored.size(), 2u);
      EXPECT_EQ(stored[1]["circuits"][0]["circuit"]["components"].size(), 1u);
      session.sqlite->set(PROJECTS_KEY, mine);  // as before, for the next case
    } else {
      session.click(session.banner().secondButton());
      EXPECT_TRUE(pumpUntil([&] { return !session.banner().get_visible(); }));
      // The earlier list is kept word for word under its own key, while the project list now holds
      // only the fresh project with its LED.
      EXPECT_EQ(session.sqlite->get(UNREADABLE_PROJECTS_KEY), mine);
      const Json stored = Json::parse(storedProjects(file));
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0]["circuits"][0]["circuit"]["components"].size(), 1u);
    }
  }
}

TEST(StorageBanner, AFileReplacedWhileRunningIsToldWithWhereTheWorkWentUntilDismissed) {
  TempDir dir;
  const auto file = dir.path / "storage.sqlite3";
  BannerSession session(file);
  {
    std::string error;
    auto backup = SqliteKeyValueStore::open(dir.path / "backup.sqlite3", error);
    ASSERT_TRUE(backup) << error;
    backup->set(PROJECTS_KEY, "[]");
  }
  // The rename puts another file at the path while the session still has the first one open, so
  // the path and the open connection now lead to different files.
  std::filesystem::rename(dir.path / "backup.sqlite3", file);
  session.store->addComponent("led", 0, 0);
  session.store->flushPendingSave();
  ASSERT_TRUE(pumpUntil([&] { return session.banner().get_mapped(); }));
  EXPECT_NE(session.banner().text().find("was replaced while Sparkbench ran"), std::string::npos);
  EXPECT_NE(session.banner().text().find("storage.replaced.sqlite3"), std::string::npos);
  // Opened by path, so this shows that the LED reached the file now standing at the original
  // place.
  EXPECT_NE(storedProjects(file).find("\"led\""), std::string::npos);
  EXPECT_EQ(session.banner().firstButton().get_label(), "Dismiss");
  session.click(session.banner().firstButton());
  EXPECT_TRUE(pumpUntil([&] { return !session.banner().get_visible(); }));
}

}  // namespace
}  // namespace sparkbench::testing
