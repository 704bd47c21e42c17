// A tiny HTTP/1.1 server on 127.0.0.1 for the request bridge tests. It answers a few fixed
// paths and counts every connection it accepts, so a test can tell whether anything reached it.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace sparkbench::test {

class TestHttpServer {
 public:
  // Listens on 127.0.0.1:port, waiting a while if another test run holds the port.
  explicit TestHttpServer(int port);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  bool listening() const { return listener_ >= 0; }
  int connections() const { return connections_.load(); }

 private:
  void serve();
  void answer(int client);

  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::thread thread_;
};

}  // namespace sparkbench::test
