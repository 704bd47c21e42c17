// The project's assistant development service (tools/assistant_dev_service.py) as a child
// process on 127.0.0.1:3000, and a way to steer it through its /dev/ endpoints. Another test
// run may hold the port for a while: the service is started again until it is the one that
// answers.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "host/curlRequestBridge.hpp"
#include "lib/circuit/records/circuitJson.hpp"
#include "tests/support/guiPump.hpp"

namespace sparkbench::test {

inline constexpr const char* DEV_SERVICE_URL = "http://127.0.0.1:3000";

class DevService {
 public:
  DevService() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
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

 private:
  void start() {
    pid_ = ::fork();
    if (pid_ == 0) {
      const std::string script = SPARKBENCH_SOURCE_DIR "/tools/assistant_dev_service.py";
      ::execlp("python3", "python3", script.c_str(), "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  void stop() {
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

  CurlRequestBridge bridge_{UrlAllowList("https://assistant.sparkbench.app")};
  pid_t pid_ = -1;
};

}  // namespace sparkbench::test
