/*
 * Starts the built host program against throwaway folders, fills and reads its SQLite store, and
 * watches its windows through Xlib. A test makes a TempHome, may write the store with seedStore,
 * then builds a RunningProgram on that home; seeding belongs before the start, so the program
 * finds the values when it opens the store. Waiting is done by polling at 20 ms steps, since
 * neither the child nor the X server signals the test. Screen keeps one X connection that its
 * queries share, and colours travel as 0xRRGGBB numbers until pixelOf splits them.
 */
#include "support/runningProgram.hpp"

#include <glib.h>
#include <glib/gstdio.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "host/sqliteKeyValueStore.hpp"

// Xlib's macros (None, Status, ...) clash with other headers: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace sparkbench::testing {

TempHome::TempHome() {
  // GLib replaces the six X's and returns a string the caller owns, hence the copy into path_ and
  // the g_free.
  gchar* dir = g_dir_make_tmp("sparkbench-app-XXXXXX", nullptr);
  if (dir == nullptr) throw std::runtime_error("no temporary folder");
  path_ = dir;
  g_free(dir);
}

TempHome::~TempHome() {
  // The single quotes keep a temporary path with spaces in it one word for the shell.
  const std::string command = "rm -rf '" + path_ + "'";
  [[maybe_unused]] int ignored = std::system(command.c_str());
}

std::string TempHome::storagePath() const {
  return dataHome() + "/app.sparkbench.Sparkbench/storage.sqlite3";
}

void seedStore(const TempHome& home, const std::vector<std::pair<std::string, std::string>>& keys) {
  // SQLite creates a missing database file but not the folder around it, so the folder has to come
  // first.
  g_mkdir_with_parents((home.dataHome() + "/app.sparkbench.Sparkbench").c_str(), 0700);
  std::string error;
  auto storage = SqliteKeyValueStore::open(home.storagePath(), error);
  if (!storage) throw std::runtime_error(error);
  for (const auto& [key, value] : keys) {
    // Throwing here keeps a test from running on a half-filled store.
    if (!storage->set(key, value)) throw std::runtime_error("cannot store " + key);
  }
}

std::optional<std::string> storedValue(const TempHome& home, const std::string& key) {
  // Read on a connection of its own, read-only: the program keeps writing meanwhile.
  sqlite3* db = nullptr;
  std::optional<std::string> value;
  // Without the create flag a store that does not exist yet fails to open instead of appearing as
  // an empty file, and the result is then empty.
  if (sqlite3_open_v2(home.storagePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
      SQLITE_OK) {
    // If the program holds a lock, wait up to 2 s for it; after that the step fails and the value
    // reads as absent.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &statement, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(statement, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        value = std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
      }
    }
    // Finalizing comes before closing, because sqlite3_close refuses a connection with live
    // statements. A null statement from a failed prepare is accepted.
    sqlite3_finalize(statement);
  }
  // A failed open usually still leaves a handle that has to be closed.
  sqlite3_close(db);
  return value;
}

// The predicate runs before the clock is looked at, so it is tried at least once even with a zero
// limit, and once more after the last sleep.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

RunningProgram::RunningProgram(const TempHome& home, const std::string& dataHome, Display display) {
  // This is a copy of the test's environment. Each g_environ call takes the list over and may
  // return a moved one, so the result must be assigned back.
  gchar** env = g_get_environ();
  if (display == Display::Absent) {
    env = g_environ_unsetenv(env, "DISPLAY");
    env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  }
  env = g_environ_setenv(env, "XDG_DATA_HOME", dataHome.c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CACHE_HOME", (home.path() + "/cache").c_str(), TRUE);
  env = g_environ_setenv(env, "XDG_CONFIG_HOME", (home.path() + "/config").c_str(), TRUE);
  env = g_environ_setenv(env, "GSETTINGS_BACKEND", "memory", TRUE);
  // Unsetting the variable would let GLib fall back to the bus in the user's runtime folder; an
  // address without a socket makes the connection fail.
  env = g_environ_setenv(env, "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", TRUE);
  const std::string program = std::string(SPARKBENCH_BINARY_DIR) + "/host/sparkbench";
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), nullptr};
  GError* error = nullptr;
  GPid pid = 0;
  // DO_NOT_REAP_CHILD leaves the exit status for waitpid to collect. Of the three streams,
  // standard error alone gets a pipe.
  const gboolean ok =
      g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                               &pid, nullptr, nullptr, &stderrFd_, &error);
  g_strfreev(env);
  if (!ok) {
    const std::string why = error != nullptr ? error->message : "cannot start";
    g_clear_error(&error);
    throw std::runtime_error(why);
  }
  pid_ = pid;
}

RunningProgram::~RunningProgram() {
  // Once reaped, the process id may belong to another process, so it must not be signalled again.
  if (!reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stderrFd_ >= 0) close(stderrFd_);
}

int RunningProgram::waitForExit(std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // Exit codes lie in 0 to 255, so -1 and -2 cannot be mistaken for one.
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // SIGKILL cannot be caught, so the blocking wait that follows comes to an end.
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  reaped_ = true;
  return -1;
}

// Reads to end of file, which comes when the last write end closes, so a call during the run
// blocks. The pipe is then closed, and a second call returns an empty string.
std::string RunningProgram::errors() {
  std::string out;
  if (stderrFd_ < 0) return out;
  char buffer[512];
  ssize_t n;
  while ((n = read(stderrFd_, buffer, sizeof buffer)) > 0) {
    out.append(buffer, static_cast<size_t>(n));
  }
  close(stderrFd_);
  stderrFd_ = -1;
  return out;
}

std::string Pixel::hex() const {
  // Seven characters and the terminator, enough for channels from 0 to 255.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  return text;
}

// Red sits in the high byte: 0x1a2b3c becomes 26, 43, 60, which hex() prints as #1a2b3c.
Pixel pixelOf(unsigned rgb) {
  return Pixel{static_cast<int>((rgb >> 16) & 0xff), static_cast<int>((rgb >> 8) & 0xff),
               static_cast<int>(rgb & 0xff)};
}

// Pixels are stored row by row: in a picture 100 wide, (5, 2) is entry 205. Outside the picture
// the channels are -1, which no colour from pixelOf equals.
Pixel Picture::at(int x, int y) const {
  if (!contains(x, y)) return Pixel{-1, -1, -1};
  return pixelOf(
      rgb_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)]);
}

Screen::Screen() : display_(XOpenDisplay(nullptr)) {
  if (display_ == nullptr) throw std::runtime_error("no X display");
}

Screen::~Screen() {
  XCloseDisplay(display_);
}

namespace {

// The server lists the root's children from the bottom of the stack to the top. New windows go on
// top, so the oldest come first unless something restacks them. A failed query gives an empty
// list.
std::vector<Window> topLevels(Display* display) {
  Window root = DefaultRootWindow(display);
  Window parent;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    windows.assign(children, children + count);
  }
  if (children != nullptr) XFree(children);
  return windows;
}

}  // namespace

bool Screen::viewable(WindowId window) const {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
}

std::size_t Screen::viewableWindows() const {
  std::size_t shown = 0;
  for (Window window : topLevels(display_)) shown += viewable(window) ? 1 : 0;
  return shown;
}

std::vector<WindowId> Screen::windowsTitled(const std::string& title) const {
  std::vector<WindowId> found;
  for (Window window : topLevels(display_)) {
    char* name = nullptr;
    if (XFetchName(display_, window, &name) && name != nullptr) {
      if (title == name && viewable(window)) found.push_back(window);
      XFree(name);
    }
  }
  return found;
}

WindowId Screen::waitForWindow(const std::string& title, WindowId besides) const {
  WindowId found = 0;
  waitUntil([&] {
    for (WindowId window : windowsTitled(title)) {
      // There is no break, so among several matches the last one listed is kept.
      if (window != besides) found = window;
    }
    return found != 0;
  });
  return found;
}

bool Screen::anyWindowOfTheProgram() const {
  for (Window window : topLevels(display_)) {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint)) {
      const bool ours = hint.res_class != nullptr && std::string(hint.res_class) == "Sparkbench";
      if (hint.res_name != nullptr) XFree(hint.res_name);
      if (hint.res_class != nullptr) XFree(hint.res_class);
      if (ours) return true;
    }
  }
  return false;
}

std::pair<int, int> Screen::size(WindowId window) const {
  // Zeroed first, so a failed query reads as 0 by 0, for which picture() returns an empty picture.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

std::pair<int, int> Screen::position(WindowId window) const {
  int x = 0, y = 0;
  Window child;
  // Translating the window's own origin gives root coordinates even when a window manager has put
  // the window inside a frame.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y};
}

std::pair<long, long> Screen::iconSize(WindowId window) const {
  // Qualified, because the member of the same name hides the free function.
  return testing::iconSize(display_, window);
}

Picture Screen::picture(WindowId window) const {
  const auto [width, height] = size(window);
  return picture(window, 0, 0, width, height);
}

Picture Screen::picture(WindowId window, int x, int y, int width, int height) const {
  if (width <= 0 || height <= 0) return {};
  XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<unsigned> rgb(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      // The mask drops bits above the 24 colour bits, such as padding or alpha.
      rgb[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
          static_cast<unsigned>(XGetPixel(image, column, row) & 0xffffff);
    }
  }
  XDestroyImage(image);
  return Picture(width, height, std::move(rgb));
}

Pixel Screen::pixel(WindowId window, int x, int y) const {
  XImage* image = XGetImage(display_, window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return Pixel{-1, -1, -1};
  const unsigned long value = XGetPixel(image, 0, 0);
  XDestroyImage(image);
  return pixelOf(static_cast<unsigned>(value & 0xffffff));
}

void Screen::requestClose(WindowId window) const {
  testing::requestClose(display_, window);
}

std::pair<long, long> iconSize(Display* display, WindowId window) {
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  // Asks for the first two 32-bit items, the width and height that precede the icon's pixels. A
  // missing property still returns Success, so the item count is tested as well.
  if (XGetWindowProperty(display, window, icon, 0, 2, False, XA_CARDINAL, &type, &format, &items,
                         &after, &data) != Success ||
      data == nullptr || items < 2) {
    if (data != nullptr) XFree(data);
    return {0, 0};
  }
  // Xlib hands out format 32 data as C longs, even where a long has 64 bits.
  const auto* values = reinterpret_cast<const long*>(data);
  std::pair<long, long> size{values[0], values[1]};
  XFree(data);
  return size;
}

void requestClose(Display* display, WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // Without the flush the event could stay in Xlib's output buffer until some later call.
  XFlush(display);
}

// The arguments pass through the shell, so the caller quotes whatever contains spaces or special
// characters.
bool xdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments).c_str()) == 0;
}

}  // namespace sparkbench::testing
