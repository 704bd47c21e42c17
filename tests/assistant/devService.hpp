// The project's assistant development service (tools/assistant_dev_service.py) as a child
// process on 127.0.0.1:3000, and a way to steer it through its /dev/ endpoints. It starts once
// this process holds the machine-wide port lock; should something outside the tests still have
// the port, the service is started again until it is the one that answers. While the port is
// held it is not even connected to, since other suites count the connections their own servers
// there receive.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "host/curlRequestBridge.hpp"
#include "lib/records/circuitJson.hpp"
#include "tests/support/guiPump.hpp"
#include "tests/support/portLock.hpp"

namespace sparkbench::test {

inline constexpr const char* DEV_SERVICE_URL = "http://127.0.0.1:3000";

class DevService {
 public:
  DevService() {
    if (!portLock_.held()) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
      if (!portIsFree()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        continue;
      }
      start();
      if (waitUntilAnswering()) return;
      stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  ~DevService() { stop(); }
  DevService(const DevService&) = delete;
  DevService& operator=(const DevService&) = delete;

  bool running() const { return pid_ > 0; }

  // POSTs a control request ("/dev/failures", "/dev/reset", "/dev/delay").
  bool control(const std::string& path, const Json& body) {
    const std::optional<HttpResponse> answer = call("POST", path, writeJson(body));
    return answer && answer->status == 200;
  }

  // The request bodies the service received, per path.
  Json requests() {
    const std::optional<HttpResponse> answer = call("GET", "/dev/requests", std::nullopt);
    if (!answer || answer->status != 200) return Json::object();
    ReadResult<Json> parsed = parseJson(answer->body);
    return parsed ? *parsed.value : Json::object();
  }

  // One request to the service as the program would send it.
  std::optional<HttpResponse> post(const std::string& path, const std::string& body) {
    return call("POST", path, body);
  }

 private:
  // Whether nothing listens on 127.0.0.1:3000: a listening socket there makes bind fail.
  static bool portIsFree() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(3000);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return free;
  }

  void start() {
    int out[2];
    if (::pipe(out) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::close(out[1]);
      const std::string script = SPARKBENCH_SOURCE_DIR "/tools/assistant_dev_service.py";
      ::execlp("python3", "python3", script.c_str(), "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    output_ = out[0];
  }

  // The service prints its first line once it has bound the port, and exits when the port is
  // taken: until that line, port 3000 may belong to another suite's server.
  bool waitForBoundLine() {
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{output_, POLLIN, 0};
      if (::poll(&p, 1, 100) > 0) {
        char buffer[256];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n <= 0) return false;  // the service ended without binding
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seen.find('\n') != std::string::npos) return true;
      }
      if (exited()) return false;
    }
    return false;
  }

  void stop() {
    if (output_ >= 0) ::close(output_);
    output_ = -1;
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  bool exited() {
    if (pid_ <= 0) return true;
    return ::waitpid(pid_, nullptr, WNOHANG) == pid_ ? (pid_ = -1, true) : false;
  }

  // Ours once it answers /dev/requests while still running (a port held elsewhere makes it
  // exit at once, and other test servers answer that path with 404).
  bool waitUntilAnswering() {
    if (!waitForBoundLine()) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (exited()) return false;
      const std::optional<HttpResponse> answer = call("GET", "/dev/requests", std::nullopt);
      if (answer && answer->status == 200 && !exited()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::optional<HttpResponse> call(const std::string& method, const std::string& path,
                                   std::optional<std::string> body) {
    HttpRequest request;
    request.method = method;
    request.url = std::string(DEV_SERVICE_URL) + path;
    if (body) request.headers.emplace_back("Content-Type", "application/json");
    request.body = std::move(body);
    // Held by the callback too, in case the answer comes after we stopped waiting.
    auto outcome = std::make_shared<std::optional<HttpOutcome>>();
    bridge_.send(std::move(request), [outcome](HttpOutcome o) { *outcome = std::move(o); });
    if (!guitest::pumpUntil([&] { return outcome->has_value(); }, 10000)) return std::nullopt;
    return (*outcome)->response;
  }

  PortLock portLock_;  // first: the service runs only while this process holds the lock
  CurlRequestBridge bridge_{UrlAllowList("https://assistant.sparkbench.app")};
  pid_t pid_ = -1;
  int output_ = -1;  // the service's standard output
};

}  // namespace sparkbench::test
