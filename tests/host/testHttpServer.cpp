/*
 * Runs a small loopback HTTP server that handles one connection at a time on its own thread. The
 * constructor binds the port and starts serve, which passes each accepted socket to answer and
 * then closes it. answer reads one request, records it and sends the scripted reply for its path
 * or else a built-in one. Tests call script and received from their own thread, so the data behind
 * both is guarded by mutex_. Check listening() first, as construction can end without a listener,
 * and script a path before requesting it.
 */
#include "testHttpServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstring>
#include <map>
#include <optional>

namespace sparkbench::test {

namespace {

std::string lower(std::string s) {
  // tolower needs a value in the unsigned char range, and a plain char may be negative.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, so the loop goes on from `sent`. MSG_NOSIGNAL turns a
    // closed peer into an error return instead of a SIGPIPE that would end the process.
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

// extraHeaders is empty or whole lines that each end in \r\n, because Content-Length follows it
// directly.
std::string reply(int status, const std::string& reason, const std::string& extraHeaders,
                  const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extraHeaders +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace

TestHttpServer::TestHttpServer(int port) {
  if (!portLock_.held()) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0) {
      listener_ = fd;
      break;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // Started last, so the thread finds listener_ already set.
  if (listener_ >= 0) thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() {
  // Flag, join, close, in this order: the thread must be done with the listener before it is
  // closed.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void TestHttpServer::script(const std::string& path, Answer answer) {
  std::lock_guard lock(mutex_);
  scripted_[path] = std::move(answer);
}

std::vector<TestHttpServer::Received> TestHttpServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void TestHttpServer::serve() {
  while (!stop_) {
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms limit brings an idle loop back to look at stop_.
    if (::poll(&p, 1, 50) <= 0) continue;
    const int client = ::accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // Counted before anything is read, so a client that never sends a full request still counts,
    // though it is missing from received_.
    ++connections_;
    answer(client);
    ::close(client);
  }
}

void TestHttpServer::answer(int client) {
  std::string data;
  char buffer[4096];
  std::size_t headerEnd = std::string::npos;
  std::size_t contentLength = 0;
  for (;;) {
    pollfd p{client, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return;
    const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
    if (n <= 0) return;  // a TLS hello or a closed socket: nothing to answer
    data.append(buffer, static_cast<std::size_t>(n));
    if (headerEnd == std::string::npos) {
      headerEnd = data.find("\r\n\r\n");
      if (headerEnd == std::string::npos) continue;
      const std::string head = lower(data.substr(0, headerEnd));
      const auto at = head.find("content-length:");
      // 15 is the length of "content-length:". Without that header the length stays 0 and the
      // request ends at the blank line.
      if (at != std::string::npos) contentLength = std::stoul(head.substr(at + 15));
    }
    if (data.size() >= headerEnd + 4 + contentLength) break;
  }
  const std::string requestLine = data.substr(0, data.find("\r\n"));
  const std::string method = requestLine.substr(0, requestLine.find(' '));
  // In "GET /hello HTTP/1.1" the spaces are at 3 and 10, so the path starts at 4 and is 6
  // characters long.
  const std::size_t pathStart = requestLine.find(' ') + 1;
  const std::string path =
      requestLine.substr(pathStart, requestLine.find(' ', pathStart) - pathStart);
  std::map<std::string, std::string> headers;
  std::size_t lineStart = data.find("\r\n") + 2;
  while (lineStart < headerEnd) {
    const std::size_t lineEnd = data.find("\r\n", lineStart);
    const std::string line = data.substr(lineStart, lineEnd - lineStart);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      headers[lower(line.substr(0, colon))] = line.substr(line.find_first_not_of(' ', colon + 1));
    }
    lineStart = lineEnd + 2;
  }
  const std::string body = data.substr(headerEnd + 4, contentLength);

  std::optional<Answer> scripted;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the reply goes out, so a test that has its answer also finds the request in
    // received().
    received_.push_back({method, path, headers, body});
    if (auto it = scripted_.find(path); it != scripted_.end()) scripted = it->second;
  }
  // Scripted answers come first and can therefore replace the built-in paths.
  if (scripted) {
    sendAll(client, reply(scripted->status, "Scripted",
                          "Content-Type: " + scripted->contentType + "\r\n", scripted->body));
  } else if (path == "/hello") {
    sendAll(client, reply(200, "OK", "X-Sparkbench-Test: yes\r\nContent-Type: text/plain\r\n",
                          "hello from the test server"));
  } else if (path == "/echo") {
    sendAll(client,
            reply(201, "Created", "Content-Type: text/plain\r\n",
                  method + "|" + headers["x-probe"] + "|" + headers["content-type"] + "|" + body));
  } else if (path == "/redirect") {
    sendAll(client, reply(302, "Found", "Location: http://127.0.0.1:3001/elsewhere\r\n", ""));
  } else if (path == "/slow") {
    // Waits up to five seconds, but gives up as soon as the client hangs up.
    for (int i = 0; i < 100 && !stop_; ++i) {
      pollfd p{client, POLLIN, 0};
      char peek;
      // A result of 0 means the client closed. Peeking leaves any byte unread.
      if (::poll(&p, 1, 50) > 0 && ::recv(client, &peek, 1, MSG_PEEK) <= 0) return;
    }
    sendAll(client, reply(200, "OK", "", "late"));
  } else {
    sendAll(client, reply(404, "Not Found", "Content-Type: application/json\r\n",
                          "{\"error\":\"not_found\"}"));
  }
}

}  // namespace sparkbench::test
