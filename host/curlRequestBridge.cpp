/*
 * Runs each accepted HTTP request on its own worker thread and brings the outcome back to the GLib
 * main loop. send() records the request, checks it and starts a worker in perform(); the worker
 * queues a Delivery, which deliver() passes to complete(), and that joins the thread and calls the
 * callback. Refusals go through the same queue, so the callback does not run inside send().
 * Workers share only the cancel flag and a weak reference to the Core with the bridge; the maps
 * have no lock, so send(), cancel() and the destructor belong on the main loop's thread.
 */
#include "host/curlRequestBridge.hpp"

#include <glib.h>

#include "host/curlLibrary.hpp"

namespace sparkbench {

namespace {

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lowered(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

std::string trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// RFC 9110 token: method names and header names.
bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) {
      return false;
    }
    if (u >= 0x7f) return false;
  }
  return true;
}

// A header value must not end the header line early or smuggle another one.
bool isHeaderValue(std::string_view s) {
  // A NUL counts too: the line is later handed to libcurl as a C string and would be cut off
  // there.
  for (char c : s) {
    if (c == '\r' || c == '\n' || c == '\0') return false;
  }
  return true;
}

// Gives the reason for a refusal, or nothing when the method and the headers are well formed.
std::optional<std::string> invalidRequest(const HttpRequest& r) {
  if (!isToken(r.method)) return "the request method is malformed";
  for (const auto& [name, value] : r.headers) {
    if (!isToken(name) || !isHeaderValue(value)) return "a request header is malformed";
  }
  return std::nullopt;
}

// Lives on the stack of perform() and is handed to the libcurl callbacks as their user pointer.
// Only the flag is shared with another thread, which is why it is atomic.
struct Transfer {
  HttpResponse response;
  std::shared_ptr<std::atomic<bool>> cancelled;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  // Taking fewer bytes than were offered makes libcurl abort the transfer.
  if (t->cancelled->load()) return 0;
  t->response.body.append(data, size * count);
  return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line (after 1xx answers): only the last answer's headers count.
    t->response.headers.clear();
    // For "HTTP/1.1 404 Not Found" the spaces are found at 8 and 12, which leaves "Not Found". An
    // HTTP/2 status line carries no reason, so the text comes out empty.
    const auto afterVersion = line.find(' ');
    const auto afterCode =
        afterVersion == std::string_view::npos ? afterVersion : line.find(' ', afterVersion + 1);
    t->response.statusText =
        afterCode == std::string_view::npos ? std::string() : trimmed(line.substr(afterCode + 1));
    return size * count;
  }
  const auto colon = line.find(':');
  // The blank line that ends the headers has no colon and is skipped. A header that is repeated
  // keeps one entry for each occurrence, in the order received.
  if (colon != std::string_view::npos && colon > 0) {
    t->response.headers.emplace_back(lowered(std::string(line.substr(0, colon))),
                                     trimmed(line.substr(colon + 1)));
  }
  return size * count;
}

// A result other than 0 aborts the transfer. libcurl also calls this while no data arrives, so a
// stalled request can be cancelled, which onBody alone could not do.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

// The name must be given in lower case, as only the request's side is lowered before comparing.
bool hasHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& h : headers) {
    if (lowered(h.first) == name) return true;
  }
  return false;
}

HttpOutcome perform(const CurlLibrary& curl, const HttpRequest& request, const std::string& url,
                    bool loopback, std::shared_ptr<std::atomic<bool>> cancelled) {
  std::unique_ptr<CURL, void (*)(CURL*)> easy(curl.easy_init(), curl.easy_cleanup);
  if (!easy) return HttpOutcome{std::nullopt, "the transfer could not be set up"};
  CURL* h = easy.get();
  Transfer transfer{{}, std::move(cancelled)};
  char errorText[CURL_ERROR_SIZE] = {};

  curl.easy_setopt(h, CURLOPT_URL, url.c_str());
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Keeps libcurl from using signals for its timeouts, which would not work with transfers on
  // several threads.
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl.easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
  // The development server is on this machine: a proxy from the environment must not see it.
  if (loopback) curl.easy_setopt(h, CURLOPT_PROXY, "");

  if (request.method == "GET") {
    curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl.easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    // libcurl does not copy the body; it reads it from the request during the transfer, so the
    // request has to outlive easy_perform. The size is given separately because the body may
    // contain NUL bytes.
    curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    // Setting the body switches the handle to POST. A GET or HEAD with a body would go out as POST
    // unless its method were named again here.
    if (request.method != "POST")
      curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, curl.slist_free_all);
  auto addHeader = [&](const std::string& line) {
    // The old head is released before the append, since the list returned contains it; resetting
    // while still owning it would free nodes in use. The first append starts from null and creates
    // the list.
    headers.reset(curl.slist_append(headers.release(), line.c_str()));
  };
  for (const auto& [name, value] : request.headers) {
    // libcurl takes "X-Trace;" to mean a header with an empty value, while "X-Trace:" would leave
    // the header out.
    addHeader(value.empty() ? name + ";" : name + ": " + value);
  }
  // Without this, libcurl would label the body as a submitted form.
  if (request.body && !hasHeader(request.headers, "content-type")) {
    addHeader("Content-Type: text/plain;charset=UTF-8");
  }
  // An empty "Expect:" removes the header libcurl may add for larger bodies, which makes it wait
  // for a 100 answer before sending them.
  if (!hasHeader(request.headers, "expect")) addHeader("Expect:");
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  // The progress callback runs only with this switched off, and cancelling depends on it.
  curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl.easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode result = curl.easy_perform(h);
  // An answer such as 404 or 500 is not an error here: it comes back as a response with its
  // status. A cancelled transfer does end here, but complete() drops its outcome.
  if (result != CURLE_OK) {
    std::string why = errorText[0] != '\0' ? errorText : curl.easy_strerror(result);
    return HttpOutcome{std::nullopt, "the request failed: " + why};
  }
  long status = 0;
  curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  transfer.response.status = status;
  char* effective = nullptr;
  curl.easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
  // The address belongs to the easy handle, so it is copied before the handle is cleaned up on
  // return.
  transfer.response.url = effective != nullptr ? effective : url;
  return HttpOutcome{std::move(transfer.response), {}};
}

}  // namespace

struct CurlRequestBridge::Delivery {
  std::weak_ptr<Core> core;
  RequestId id;
  HttpOutcome outcome;
};

CurlRequestBridge::CurlRequestBridge(UrlAllowList allowList)
    : allowList_(std::move(allowList)), core_(std::make_shared<Core>(Core{this})) {}

CurlRequestBridge::~CurlRequestBridge() {
  // Cleared first, so deliveries already queued, or queued by workers during the joins below, do
  // not reach the bridge.
  core_->bridge = nullptr;
  // All flags are set before the first join, so the workers wind down side by side instead of one
  // after another. Those in finishing_ had theirs set by cancel().
  for (auto& [id, r] : requests_) r.cancelled->store(true);
  for (auto& [id, r] : requests_) {
    if (r.worker.joinable()) r.worker.join();
  }
  for (auto& [id, t] : finishing_) t.join();
}

RequestBridge::RequestId CurlRequestBridge::send(HttpRequest request,
                                                 std::function<void(HttpOutcome)> done) {
  const RequestId id = nextId_++;
  Request& entry = requests_[id];
  entry.done = std::move(done);
  entry.cancelled = std::make_shared<std::atomic<bool>>(false);

  // The library is opened here, on the main loop, before any worker could need it.
  std::string missing;
  const CurlLibrary* curl = curlLibrary(missing);
  if (curl == nullptr) {
    post(id, HttpOutcome{std::nullopt, "the request failed: " + missing});
    return id;
  }
  const UrlCheck check = allowList_.check(request.url);
  if (!check.allowed) {
    post(id, HttpOutcome{std::nullopt, "request refused: " + check.reason});
    return id;
  }
  if (std::optional<std::string> problem = invalidRequest(request)) {
    post(id, HttpOutcome{std::nullopt, "request refused: " + *problem});
    return id;
  }
  const bool loopback = check.url.rfind("http://", 0) == 0;
  ++transfersStarted_;
  // The worker owns the request and a copy of the address, and it gets neither the bridge nor the
  // callback. The curl pointer stays valid because the table is static.
  entry.worker = std::thread([curl, request = std::move(request), url = check.url, loopback,
                              cancelled = entry.cancelled, weak = std::weak_ptr<Core>(core_), id] {
    HttpOutcome outcome = perform(*curl, request, url, loopback, cancelled);
    queueDelivery(new Delivery{weak, id, std::move(outcome)});
  });
  return id;
}

void CurlRequestBridge::cancel(RequestId id) {
  auto it = requests_.find(id);
  if (it == requests_.end()) return;
  it->second.cancelled->store(true);
  // The thread is set aside instead of joined, so cancelling does not hold up the main loop. It
  // must be moved out before the erase, because destroying a joinable std::thread ends the
  // program.
  if (it->second.worker.joinable()) finishing_.emplace(id, std::move(it->second.worker));
  requests_.erase(it);
}

void CurlRequestBridge::post(RequestId id, HttpOutcome outcome) {
  queueDelivery(new Delivery{std::weak_ptr<Core>(core_), id, std::move(outcome)});
}

// At the priority of input and timers, not an idle one: a busy window (a live circuit redrawn
// on a slow machine) runs no idle callbacks at all, and the answer would wait for it to calm.
void CurlRequestBridge::queueDelivery(Delivery* delivery) {
  // May be called from a worker, as GLib allows adding sources from any thread. Ownership of the
  // delivery passes to the main loop until deliver() takes it back.
  g_idle_add_full(G_PRIORITY_DEFAULT, &CurlRequestBridge::deliver, delivery, nullptr);
}

int CurlRequestBridge::deliver(void* data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  std::shared_ptr<Core> core = delivery->core.lock();
  if (core && core->bridge != nullptr) {
    core->bridge->complete(delivery->id, std::move(delivery->outcome));
  }
  return G_SOURCE_REMOVE;
}

void CurlRequestBridge::complete(RequestId id, HttpOutcome outcome) {
  auto it = requests_.find(id);
  if (it == requests_.end()) {
    // A cancelled request's worker has finished: reap its thread, drop its answer.
    auto finished = finishing_.find(id);
    if (finished != finishing_.end()) {
      finished->second.join();
      finishing_.erase(finished);
    }
    return;
  }
  // The worker queued this answer as its last act, so joining does not wait long.
  if (it->second.worker.joinable()) it->second.worker.join();
  // The callback is moved out and the entry erased before the call, because the callback may send
  // or cancel requests and so change the map. Nothing of the bridge is touched after it.
  std::function<void(HttpOutcome)> done = std::move(it->second.done);
  requests_.erase(it);
  if (done) done(std::move(outcome));
}

}  // namespace sparkbench
