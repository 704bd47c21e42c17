// The program itself, started as a learner would start it, with a data folder of its own, and
// what a test sees of it on the X server: its windows, their pixels, the store it writes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace sparkbench::testing {

// A fresh folder under the temporary directory, removed with everything in it.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::string& path() const { return path_; }
  std::string dataHome() const { return path_ + "/data"; }
  // Where the program keeps its store for this data folder.
  std::string storagePath() const;

 private:
  std::string path_;
};

// Writes key/value pairs into the store of `home` before the program starts.
void seedStore(const TempHome& home, const std::vector<std::pair<std::string, std::string>>& keys);
// A stored value as it is now, read beside the running program; nothing when absent.
std::optional<std::string> storedValue(const TempHome& home, const std::string& key);

// Polls `done` until it holds or `limit` has passed; true when it held.
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// build/host/sparkbench with its data, cache and config folders under `home`, and without a
// session bus, so no other running copy can take the start-up over.
class RunningProgram {
 public:
  enum class Display { Shared, Absent };
  RunningProgram(const TempHome& home, const std::string& dataHome,
                 Display display = Display::Shared);
  explicit RunningProgram(const TempHome& home) : RunningProgram(home, home.dataHome()) {}
  // Still running at the end of a test: killed.
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  pid_t pid() const { return pid_; }
  // The exit status, -2 for a death by signal, or -1 when it still ran after `limit` (it is
  // then killed).
  int waitForExit(std::chrono::seconds limit);
  // What it wrote to standard error; read once it has ended.
  std::string errors();

 private:
  pid_t pid_ = 0;
  int stderrFd_ = -1;
  bool reaped_ = false;
};

using WindowId = unsigned long;

// A colour on the screen.
struct Pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
  std::string hex() const;
};
Pixel pixelOf(unsigned rgb);

// A picture of a window's contents, taken at once.
class Picture {
 public:
  Picture() = default;
  Picture(int width, int height, std::vector<unsigned> rgb)
      : width_(width), height_(height), rgb_(std::move(rgb)) {}
  int width() const { return width_; }
  int height() const { return height_; }
  Pixel at(int x, int y) const;
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

 private:
  int width_ = 0, height_ = 0;
  std::vector<unsigned> rgb_;
};

// The shared X server, as the tests see it. Without a window manager a top-level window sits
// where it asked to be, its own top-left corner at the screen's.
class Screen {
 public:
  Screen();
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Mapped top-level windows titled `title`, oldest first.
  std::vector<WindowId> windowsTitled(const std::string& title) const;
  // The first mapped window titled `title` other than `besides`, waiting up to 30 s; 0 when
  // none appeared.
  WindowId waitForWindow(const std::string& title, WindowId besides = 0) const;
  // Any top-level window of a Sparkbench process, mapped or not.
  bool anyWindowOfTheProgram() const;
  bool viewable(WindowId window) const;
  // How many top-level windows are shown, titled or not (a drop-down list is one too).
  std::size_t viewableWindows() const;
  std::pair<int, int> size(WindowId window) const;
  std::pair<int, int> position(WindowId window) const;
  std::pair<long, long> iconSize(WindowId window) const;
  Picture picture(WindowId window) const;
  // Only the part of it from (x, y), `width` by `height` pixels, which is quicker to take.
  Picture picture(WindowId window, int x, int y, int width, int height) const;
  Pixel pixel(WindowId window, int x, int y) const;
  // What a title bar's close button does: the window manager asks the window to close.
  void requestClose(WindowId window) const;

 private:
  _XDisplay* display_ = nullptr;
};

// What a title bar's close button does, on a display of the caller's own.
void requestClose(_XDisplay* display, WindowId window);
// The first icon of a window's _NET_WM_ICON: width and height, or zeros.
std::pair<long, long> iconSize(_XDisplay* display, WindowId window);

// Runs xdotool with these arguments; true when it ran and succeeded.
bool xdotool(const std::string& arguments);

}  // namespace sparkbench::testing
