#include "host/application.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <gtkmm/application.h>
#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "host/bundledFont.hpp"
#include "host/desktopServices.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/sqliteKeyValueStore.hpp"
#include "host/storageLock.hpp"
#include "host/storageRecovery.hpp"
#include "host/styleSheet.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "lib/circuit/pendingWriteStore.hpp"
#include "ui/theme.hpp"

namespace sparkbench {

namespace {

// What start-up does beside GTK's own start (the display connection, the application's
// registration and the toolkit's theme), on a thread of its own: the bundled font decoded and
// handed to fontconfig, which reads its configuration then, and the storage locked and opened.
// Neither needs GTK. Only a storage that opens at once is opened here; any trouble is left to
// the main thread, which asks the user.
struct EarlyStart {
  std::filesystem::path file = SqliteKeyValueStore::defaultPath();
  StorageLock::Outcome locked = StorageLock::Outcome::Failed;
  std::unique_ptr<StorageLock> lock;
  std::unique_ptr<SqliteKeyValueStore> storage;
};

EarlyStart startEarly() {
  registerBundledFont();
  EarlyStart early;
  std::string error;
  early.lock = StorageLock::take(early.file, early.locked, error);
  if (early.locked == StorageLock::Outcome::Taken) {
    early.storage = SqliteKeyValueStore::open(early.file, error);
  }
  return early;
}

// Everything the program holds while it runs. Members are destroyed in reverse order: the
// window before the store, the store before the timers and the storage it uses.
class Host {
 public:
  Host(Gtk::Application& app, std::future<EarlyStart> early)
      : app_(app), early_(std::move(early)) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Before the first widget exists: font, style sheet with the light defaults, storage and
  // the early theme step.
  void startUp() {
    EarlyStart early = early_.get();  // the font is registered once this returns
    installStyleSheet();
    applyTheme("light");
    std::string error;
    const std::filesystem::path file = early.file;
    lock_ = std::move(early.lock);
    if (early.locked == StorageLock::Outcome::HeldElsewhere) {
      // The other program owns the file: this one says so and ends, touching nothing.
      showAlreadyOpen(file);
      endRequested_ = true;
      app_.quit();
      return;
    }
    StorageDialogs dialogs;
    storage_ = early.storage ? std::move(early.storage) : openStorage(file, dialogs, error);
    if (!storage_) {
      if (endRequested_) return;  // the session ended while a question was open
      throw std::runtime_error(error);
    }
    keeper_ = std::make_unique<PendingWriteStore>(*storage_);
    runEarlyThemeStep(*storage_);
  }

  void activate() {
    if (endRequested_) return;  // asked to end while starting up
    if (window_) {
      window_->present();  // started again while running: show the one window
      return;
    }
    // Every write goes through the keeper, so one the storage refuses is kept and shown.
    themes_ = std::make_unique<WindowThemeApplier>(*keeper_);
    desktop_ = std::make_unique<DesktopServices>(*keeper_);
    store_ = std::make_unique<CircuitStore>(
        StorePlatform{*keeper_, desktop_->timers(), desktop_->clock(), *themes_});
    window_ = std::make_unique<MainWindow>(
        *store_, desktop_->services(), loadResourceImage(ICON_32), loadResourceImage(BRAND_MARK));
    window_->watchStorage(*store_, *keeper_);
    // A storage folder deleted while running takes the lock file with it; the store makes the
    // folder again, and the lock is taken again beside the new file.
    relock_ = keeper_->subscribe([this] {
      const std::filesystem::path file = SqliteKeyValueStore::defaultPath();
      if (!keeper_->notice() || std::filesystem::exists(StorageLock::lockFileOf(file))) return;
      StorageLock::Outcome outcome = StorageLock::Outcome::Failed;
      std::string error;
      if (auto lock = StorageLock::take(file, outcome, error)) lock_ = std::move(lock);
    });
    // Dialogs are modal over the main window.
    desktop_->setParent(window_.get());
    // Whatever waits to be saved is written before the program ends.
    window_->signal_hide().connect([this] { store_->flushPendingSave(); });
    app_.add_window(*window_);
    // GTK's own dispatch drops a close request while a grab is held in another window (an open
    // drop-down list, a drag still in flight), and a modal question keeps a loop of its own
    // running: the request is taken here, before either can swallow it.
    gdk_event_handler_set(&Host::dispatchEvent, this, nullptr);
    // The canvas loads the projects and the settings when it is first shown.
    window_->present();
  }

  // Ends the program, as the window's close button does: a modal question or file chooser
  // still open is answered with Cancel so its loop lets go, the pending save is written and the
  // window goes. Before there is a window the program just ends.
  void end() {
    endRequested_ = true;
    // Start-up questions too: their answer is Cancel, which writes nothing.
    for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
      auto* dialog = dynamic_cast<Gtk::Dialog*>(top);
      if (dialog && dialog->get_visible()) dialog->response(Gtk::RESPONSE_CANCEL);
    }
    if (window_) {
      store_->flushPendingSave();
      window_->hide();
    }
    app_.quit();
  }

  // The window's close button: as end(), but work that could not be written is not given up
  // without asking.
  void closeRequested() {
    if (asking_) return;  // the question is already open
    if (!window_ || !store_) return end();
    store_->flushPendingSave();
    // The storage may take the work now; only what it still refuses is worth a question.
    if (keeper_->hasUnsavedWrites()) keeper_->retry();
    if (unsavedWork() && !discardUnsavedWork()) return;
    if (endRequested_) return;  // ended while the question was open
    end();
  }

  ~Host() { gdk_event_handler_set(&Host::plainDispatch, nullptr, nullptr); }

 private:
  bool unsavedWork() const { return keeper_->hasUnsavedWrites() || store_->hasUnsavedProjects(); }

  // Asks whether to close although work is not saved; "Try Again" writes it when the storage
  // takes it now, and the window closes.
  bool discardUnsavedWork() {
    enum Answer { TryAgain = 1, Discard = 2 };
    Gtk::MessageDialog question(*window_, "Your work is not saved", false, Gtk::MESSAGE_WARNING,
                                Gtk::BUTTONS_NONE, true);
    question.set_title(UNSAVED_WORK_TITLE);
    question.add_button("Cancel", Gtk::RESPONSE_CANCEL);
    question.add_button("Try Again", TryAgain);
    question.add_button("Close Without Saving", Discard);
    question.set_default_response(Gtk::RESPONSE_CANCEL);
    asking_ = true;
    struct Asked {
      bool& asking;
      ~Asked() { asking = false; }
    } asked{asking_};
    for (;;) {
      std::string why = keeper_->failure().value_or("");
      if (why.empty() && store_->projectsReadFailure()) {
        why = "the stored projects could not be read, so nothing is written over them";
      }
      question.set_secondary_text("Sparkbench could not save your latest work (" + why +
                                  "). If you close it now, that work is lost.");
      const int answer = question.run();
      if (endRequested_ || answer == Gtk::RESPONSE_CANCEL || answer == Gtk::RESPONSE_DELETE_EVENT) {
        return false;
      }
      if (answer == Discard) return true;
      keeper_->retry();
      if (!unsavedWork()) return true;
    }
  }

  static void dispatchEvent(GdkEvent* event, gpointer self) {
    auto* host = static_cast<Host*>(self);
    if (event->type == GDK_DELETE && host->window_ && host->window_->get_window() &&
        event->any.window == host->window_->get_window()->gobj()) {
      host->closeRequested();
      return;
    }
    gtk_main_do_event(event);
  }
  static void plainDispatch(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

  Gtk::Application& app_;
  std::future<EarlyStart> early_;
  bool endRequested_ = false;
  bool asking_ = false;
  std::unique_ptr<StorageLock> lock_;
  std::unique_ptr<SqliteKeyValueStore> storage_;
  std::unique_ptr<PendingWriteStore> keeper_;
  Subscription relock_;
  std::unique_ptr<DesktopServices> desktop_;
  std::unique_ptr<WindowThemeApplier> themes_;
  std::unique_ptr<CircuitStore> store_;
  std::unique_ptr<MainWindow> window_;
};

// A session ending or Ctrl+C in a terminal ends the program with status 0. Watched before the
// display opens: GDK's leader window exists from then on, and an unwatched signal would kill the
// program with whatever it had not yet saved.
class EndSignals {
 public:
  EndSignals() {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      sources_.push_back(g_unix_signal_add(signal, &EndSignals::dispatch, this));
    }
  }
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;
  ~EndSignals() {
    for (guint source : sources_) g_source_remove(source);
  }

  // A signal that came before there was a handler is passed on at once.
  void onEnd(std::function<void()> handler) {
    handler_ = std::move(handler);
    if (requested_ && handler_) handler_();
  }

 private:
  static gboolean dispatch(gpointer self) {
    auto* signals = static_cast<EndSignals*>(self);
    signals->requested_ = true;
    if (signals->handler_) signals->handler_();
    return G_SOURCE_CONTINUE;
  }

  std::vector<guint> sources_;
  std::function<void()> handler_;
  bool requested_ = false;
};

int failed(const std::string& why) {
  std::fprintf(stderr, "sparkbench: an error occurred while running the application: %s\n",
               why.c_str());
  return EXIT_FAILED_TO_RUN;
}

}  // namespace

int runApplication() {
  std::string failure;
  EndSignals endSignals;
  try {
    // The window draws with cairo alone. Left to itself GDK loads the GL driver stack (Mesa and
    // its LLVM) at start-up just to choose visuals, which doubles the program's memory and
    // lengthens its start; a GDK_GL the user set stays.
    g_setenv("GDK_GL", "disable", FALSE);
    // Without a display GTK would end the process itself, with its own status.
    if (!gtk_init_check(nullptr, nullptr)) return failed("the display cannot be opened");
    // Begun once there is a display: without one the program ends having touched nothing.
    std::future<EarlyStart> early = std::async(std::launch::async, startEarly);
    Glib::RefPtr<Gtk::Application> app = Gtk::Application::create(SPARKBENCH_APP_ID);
    Host host(*app.operator->(), std::move(early));
    endSignals.onEnd([&host] { host.end(); });
    // gtkmm would only log an exception escaping a signal handler; end the program instead.
    auto guarded = [&](auto step) {
      return [&failure, &app, step] {
        try {
          step();
        } catch (const std::exception& e) {
          failure = e.what();
          app->quit();
        } catch (const Glib::Error& e) {
          failure = e.what();
          app->quit();
        }
      };
    };
    app->signal_startup().connect(guarded([&] { host.startUp(); }));
    app->signal_activate().connect(guarded([&] {
      if (failure.empty()) host.activate();
    }));
    const int status = app->run();
    endSignals.onEnd(nullptr);
    if (!failure.empty()) return failed(failure);
    if (status != 0) return failed("the event loop ended with status " + std::to_string(status));
    return 0;
  } catch (const std::exception& e) {
    return failed(e.what());
  } catch (const Glib::Error& e) {
    return failed(e.what());
  }
}

}  // namespace sparkbench
