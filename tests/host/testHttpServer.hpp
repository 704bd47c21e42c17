// A tiny HTTP/1.1 server on 127.0.0.1 for the request bridge and assistant client tests. It
// answers a few fixed paths, and any path a test scripts, records what it received and counts
// every connection it accepts, so a test can tell whether anything reached it.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/portLock.hpp"

namespace sparkbench::test {

class TestHttpServer {
 public:
  // Listens on 127.0.0.1:port once this process holds the machine-wide port lock, waiting a
  // while if something outside the tests still has the port.
  explicit TestHttpServer(int port);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool listening() const { return listener_ >= 0; }
  int connections() const { return connections_.load(); }

  struct Answer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
  };
  struct Received {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  // From now on the path is answered with this.
  void script(const std::string& path, Answer answer);
  // What came in, oldest first.
  std::vector<Received> received() const;

 private:
  void serve();
  void answer(int client);

  PortLock portLock_;  // first: taken before the port is bound, let go after it is closed
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> scripted_;
  std::vector<Received> received_;
};

}  // namespace sparkbench::test
