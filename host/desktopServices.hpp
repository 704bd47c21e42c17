// The desktop's own implementations of what the workbench asks of its platform: GTK timers and
// clocks, GTK file choosers and confirmation box, and libcurl requests limited to the assistant
// service. The program and the tests of the real window build their services from this one
// place.
#pragma once

#include <string>

#include "host/confirmationBox.hpp"
#include "host/curlRequestBridge.hpp"
#include "host/fileDialogs.hpp"
#include "host/gtkTimers.hpp"
#include "host/urlAllowList.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

class DesktopServices {
 public:
  explicit DesktopServices(KeyValueStore& storage, const std::string& serviceBase = API_BASE_URL)
      : requests_(UrlAllowList(serviceBase)), services_{storage,         timers_,  clock_,
                                                        monotonicClock_, files_,   files_,
                                                        confirmation_,   requests_} {}
  DesktopServices(const DesktopServices&) = delete;
  DesktopServices& operator=(const DesktopServices&) = delete;

  WorkbenchServices& services() { return services_; }
  TimerScheduler& timers() { return timers_; }
  Clock& clock() { return clock_; }

  // Choosers and questions are modal over this window (nullptr: over none).
  void setParent(Gtk::Window* parent) {
    files_.setParent(parent);
    confirmation_.setParent(parent);
  }

 private:
  GtkTimerScheduler timers_;
  SystemClock clock_;
  GtkMonotonicClock monotonicClock_;
  GtkFileDialogs files_;
  GtkConfirmationBox confirmation_;
  CurlRequestBridge requests_;
  WorkbenchServices services_;
};

}  // namespace sparkbench
