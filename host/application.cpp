#include "host/application.hpp"

#include <glib-unix.h>
#include <gtkmm/application.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "host/bundledFont.hpp"
#include "host/confirmationBox.hpp"
#include "host/curlRequestBridge.hpp"
#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/linkOpener.hpp"
#include "host/mainWindow.hpp"
#include "host/resources.hpp"
#include "host/sqliteKeyValueStore.hpp"
#include "host/storageRecovery.hpp"
#include "host/styleSheet.hpp"
#include "lib/circuit/circuitStore.hpp"
#include "ui/theme.hpp"

namespace sparkbench {

namespace {

// Everything the program holds while it runs. Members are destroyed in reverse order: the
// window before the store, the store before the timers and the storage it uses.
class Host {
 public:
  Host() : bridge_(UrlAllowList(API_BASE_URL)), opener_(&openLink) {}
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  ~Host() {
    for (guint source : signalSources_) g_source_remove(source);
  }

  // Before the first widget exists: font, style sheet with the light defaults, storage and
  // the early theme step.
  void startUp() {
    registerBundledFont();
    installStyleSheet();
    applyTheme("light");
    std::string error;
    StorageDialogs dialogs;
    storage_ = openStorage(SqliteKeyValueStore::defaultPath(), dialogs, error);
    if (!storage_) throw std::runtime_error(error);
    runEarlyThemeStep(*storage_);
  }

  void activate(Gtk::Application& app) {
    if (window_) {
      window_->present();  // started again while running: show the one window
      return;
    }
    themes_ = std::make_unique<WindowThemeApplier>(*storage_);
    store_ = std::make_unique<CircuitStore>(StorePlatform{*storage_, timers_, clock_, *themes_});
    services_ = std::make_unique<WorkbenchServices>(WorkbenchServices{
        *storage_, timers_, clock_, monotonicClock_, files_, files_, confirmation_, bridge_});
    window_ = std::make_unique<MainWindow>(*store_, *services_, loadResourceImage(ICON_32),
                                           loadResourceImage(BRAND_MARK));
    // Dialogs are modal over the main window.
    files_.setParent(window_.get());
    confirmation_.setParent(window_.get());
    // Whatever waits to be saved is written before the program ends.
    window_->signal_hide().connect([this] { store_->flushPendingSave(); });
    // A session ending or Ctrl+C in a terminal closes the window like its close button, so
    // the pending save is written and the program ends with status 0.
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      signalSources_.push_back(g_unix_signal_add(signal, &Host::closeOnSignal, this));
    }
    app.add_window(*window_);
    // The canvas loads the projects and the settings when it is first shown.
    window_->present();
  }

 private:
  static gboolean closeOnSignal(gpointer self) {
    auto* host = static_cast<Host*>(self);
    if (host->window_) host->window_->close();
    return G_SOURCE_CONTINUE;
  }

  CurlRequestBridge bridge_;
  // Registered for the workbench, which does not use it yet.
  [[maybe_unused]] bool (*opener_)(const std::string&);
  std::unique_ptr<SqliteKeyValueStore> storage_;
  GtkTimerScheduler timers_;
  SystemClock clock_;
  GtkMonotonicClock monotonicClock_;
  GtkFileDialogs files_;
  GtkConfirmationBox confirmation_;
  std::unique_ptr<WindowThemeApplier> themes_;
  std::unique_ptr<CircuitStore> store_;
  std::unique_ptr<WorkbenchServices> services_;
  std::unique_ptr<MainWindow> window_;
  std::vector<guint> signalSources_;
};

int failed(const std::string& why) {
  std::fprintf(stderr, "sparkbench: an error occurred while running the application: %s\n",
               why.c_str());
  return EXIT_FAILED_TO_RUN;
}

}  // namespace

int runApplication() {
  std::string failure;
  try {
    // Without a display GTK would end the process itself, with its own status.
    if (!gtk_init_check(nullptr, nullptr)) return failed("the display cannot be opened");
    Glib::RefPtr<Gtk::Application> app = Gtk::Application::create(SPARKBENCH_APP_ID);
    Host host;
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
      if (failure.empty()) host.activate(*app.operator->());
    }));
    const int status = app->run();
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
