// How long a desktop program takes from being started to its main window painted on the screen,
// and how much memory it holds 3 s after it was started: Sparkbench with an empty store, and
// beside it the program named in SPARKBENCH_PEER (for example SPARKBENCH_PEER=mousepad), started
// the same way, so the two are measured in the same minutes on the same machine. Run it under
// scripts/with-xvfb.sh, ideally with --benchmark_enable_random_interleaving=true so the two
// programs take turns.
//
// Each repetition starts the program on a fresh data, cache and config folder, without a session
// bus. The X server reports when the program's top-level window is mapped, and the Damage
// extension when something is drawn into it: the first paint is the first drawing after which
// the window shows more than one colour (the server clearing a window to its background is not
// a paint). Times run from just before the program is spawned.
//
// The folders are made under TMPDIR: on a disk shared with other work the fresh store's first
// writes wait for it, and TMPDIR=/dev/shm leaves the disk out of the figure. A GTK program that
// lets GDK probe OpenGL does so once per X server and leaves the answer on it, so the peer's
// first start on a fresh server loads the GL stack and later ones do not: the median is the
// figure of a desktop session where another GTK program already ran.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// Xlib's macros (None, Status, ...) clash with other headers: included last.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One connection for the whole run: the test X server ends when its last client goes.
// A window may be gone by the time it is looked at; that is no error of the measure.
int ignoreErrors(Display*, XErrorEvent*) {
  return 0;
}

struct Server {
  Display* display = nullptr;
  int damageEvent = 0;
  bool usable = false;

  Server() {
    display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XSetErrorHandler(&ignoreErrors);
    int damageError = 0;
    usable = XDamageQueryExtension(display, &damageEvent, &damageError);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
  }
};

// A folder of its own for the program's data, cache and settings, removed afterwards.
class FreshFolder {
 public:
  FreshFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sparkbench-start-up-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~FreshFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

std::vector<std::string> wordsOf(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Starts `command` with its folders under `home`; 0 when it cannot be started.
pid_t spawn(const std::vector<std::string>& command, const std::string& home) {
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "DBUS_SESSION_BUS_ADDRESS" ||
        name == "GSETTINGS_BACKEND") {
      continue;
    }
    settings.push_back(text);
  }
  settings.push_back("HOME=" + home);
  settings.push_back("XDG_DATA_HOME=" + home + "/data");
  settings.push_back("XDG_CACHE_HOME=" + home + "/cache");
  settings.push_back("XDG_CONFIG_HOME=" + home + "/config");
  settings.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
  settings.push_back("GSETTINGS_BACKEND=memory");
  // No session bus: no other running copy can take the start-up over.
  settings.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");
  std::filesystem::create_directories(home + "/runtime");
  std::filesystem::permissions(home + "/runtime", std::filesystem::perms::owner_all);

  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : settings) envp.push_back(entry.data());
  envp.push_back(nullptr);
  // What the programs print is not part of the measure.
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  return failed == 0 ? pid : 0;
}

std::optional<long> windowPid(Display* display, Window window) {
  const Atom property = XInternAtom(display, "_NET_WM_PID", False);
  Atom type;
  int format;
  unsigned long items, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                         &items, &after, &data) != Success ||
      data == nullptr || items < 1) {
    if (data != nullptr) XFree(data);
    return std::nullopt;
  }
  const long pid = *reinterpret_cast<const long*>(data);
  XFree(data);
  return pid;
}

// Whether the window shows more than one colour, looked at on a grid of points.
bool showsMoreThanOneColour(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) || attributes.width <= 0 ||
      attributes.height <= 0) {
    return false;
  }
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  const unsigned long first = XGetPixel(image, 0, 0) & 0xffffff;
  bool more = false;
  for (int y = 0; y < attributes.height && !more; y += 4) {
    for (int x = 0; x < attributes.width && !more; x += 4) {
      more = (XGetPixel(image, x, y) & 0xffffff) != first;
    }
  }
  XDestroyImage(image);
  return more;
}

// Resident memory of a running process, in megabytes (10^6 bytes).
std::optional<double> residentMegabytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) * 1024.0 / 1e6;
  }
  return std::nullopt;
}

struct Watched {
  Window window = 0;
  Damage damage = 0;
};

struct StartUp {
  double mappedMs = 0;
  double firstPaintMs = 0;
  double residentMb = 0;
};

// The program's windows as the server reports them, until the first paint or `limit`.
std::optional<StartUp> watchStartUp(Server& server, pid_t pid, Clock::time_point started,
                                    std::chrono::seconds limit, std::string& why) {
  Display* display = server.display;
  std::vector<Watched> watched;
  std::optional<double> mapped;
  std::optional<double> painted;
  const Clock::time_point deadline = started + limit;
  while (!painted) {
    if (XPending(display) == 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) {
        why = mapped ? "the window was never painted" : "no window was mapped";
        break;
      }
      pollfd connection{ConnectionNumber(display), POLLIN, 0};
      poll(&connection, 1, static_cast<int>(std::min<long>(left.count(), 100)));
      if (XPending(display) == 0) continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    const Clock::time_point now = Clock::now();
    if (event.type == CreateNotify) {
      // Watched from its creation on, so no drawing into it is missed; menus and tooltips
      // (override-redirect) are not the main window.
      if (event.xcreatewindow.override_redirect) continue;
      XWindowAttributes attributes{};
      if (!XGetWindowAttributes(display, event.xcreatewindow.window, &attributes) ||
          attributes.c_class != InputOutput) {
        continue;
      }
      watched.push_back(
          {event.xcreatewindow.window,
           XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty)});
    } else if (event.type == MapNotify) {
      const Window window = event.xmap.window;
      if (event.xmap.override_redirect) continue;
      const std::optional<long> owner = windowPid(display, window);
      if (owner && *owner != pid) continue;
      if (!mapped) mapped = millisecondsBetween(started, now);
    } else if (event.type == server.damageEvent + XDamageNotify) {
      const auto& notice = reinterpret_cast<const XDamageNotifyEvent&>(event);
      XDamageSubtract(display, notice.damage, 0, 0);
      if (mapped && showsMoreThanOneColour(display, notice.drawable)) {
        painted = millisecondsBetween(started, now);
      }
    }
  }
  for (const Watched& each : watched) XDamageDestroy(display, each.damage);
  XSync(display, True);
  if (!painted) return std::nullopt;
  return StartUp{*mapped, *painted, 0};
}

// The window manager's close request to every top-level window of `pid`, then a wait; a
// program that does not end is killed.
void endProgram(Server& server, pid_t pid) {
  Display* display = server.display;
  Window root = DefaultRootWindow(display), parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count)) {
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    for (unsigned i = 0; i < count; ++i) {
      if (windowPid(display, children[i]) != std::optional<long>(pid)) continue;
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = children[i];
      event.xclient.message_type = protocols;
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(deleteWindow);
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(display, children[i], False, NoEventMask, &event);
    }
  }
  if (children != nullptr) XFree(children);
  XFlush(display);
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

void measureStartUp(benchmark::State& state, const std::vector<std::string>& command) {
  static Server server;
  if (server.display == nullptr) {
    state.SkipWithError("needs an X display: run it under scripts/with-xvfb.sh");
    return;
  }
  if (!server.usable) {
    state.SkipWithError("the X server has no Damage extension");
    return;
  }
  StartUp sum;
  int runs = 0;
  for (auto _ : state) {
    FreshFolder home;
    // Events left from the previous program's end are not this one's.
    XSync(server.display, True);
    const Clock::time_point started = Clock::now();
    const pid_t pid = spawn(command, home.path());
    if (pid == 0) {
      state.SkipWithError(("cannot start " + command.front()).c_str());
      break;
    }
    std::string why;
    std::optional<StartUp> startUp =
        watchStartUp(server, pid, started, std::chrono::seconds(30), why);
    if (startUp) {
      std::this_thread::sleep_until(started + std::chrono::seconds(3));
      startUp->residentMb = residentMegabytes(pid).value_or(0);
    }
    endProgram(server, pid);
    if (!startUp) {
      state.SkipWithError((command.front() + ": " + why).c_str());
      break;
    }
    state.SetIterationTime(startUp->firstPaintMs / 1000.0);
    sum.mappedMs += startUp->mappedMs;
    sum.firstPaintMs += startUp->firstPaintMs;
    sum.residentMb += startUp->residentMb;
    ++runs;
  }
  if (runs == 0) return;
  state.counters["mapped_ms"] = sum.mappedMs / runs;
  state.counters["rss_3s_MB"] = sum.residentMb / runs;
}

void BM_StartUpSparkbench(benchmark::State& state) {
  measureStartUp(state, {std::string(SPARKBENCH_BINARY_DIR) + "/host/sparkbench"});
}

// The peer, for the side-by-side figure; skipped unless SPARKBENCH_PEER names one.
void BM_StartUpPeer(benchmark::State& state) {
  const char* peer = std::getenv("SPARKBENCH_PEER");
  const std::vector<std::string> command = wordsOf(peer != nullptr ? peer : "");
  if (command.empty()) {
    state.SkipWithError("set SPARKBENCH_PEER to the command of a desktop program to compare with");
    return;
  }
  state.SetLabel(command.front());
  measureStartUp(state, command);
}

// One start per repetition; the median of the repetitions is the figure. Each start is in the
// file of --benchmark_out.
BENCHMARK(BM_StartUpSparkbench)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartUpPeer)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->DisplayAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
