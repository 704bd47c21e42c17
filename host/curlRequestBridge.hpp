// The request bridge: libcurl transfers on worker threads, answers handed to the GTK main loop.
// Only addresses on the allow-list are reached; everything else fails before any network
// activity. Redirects are not followed (a 3xx answer comes back as it is), TLS certificates
// and host names are verified, and nothing adds credentials, time limits or proxies.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <unordered_map>

#include "host/urlAllowList.hpp"
#include "lib/circuit/workbenchServices.hpp"

namespace sparkbench {

class CurlRequestBridge : public RequestBridge {
 public:
  explicit CurlRequestBridge(UrlAllowList allowList);
  CurlRequestBridge(const CurlRequestBridge&) = delete;
  CurlRequestBridge& operator=(const CurlRequestBridge&) = delete;
  // Cancels what is still running and waits for the worker threads.
  ~CurlRequestBridge() override;

  RequestId send(HttpRequest request, std::function<void(HttpOutcome)> done) override;
  void cancel(RequestId id) override;

  // How many requests went past the allow-list to the network since the bridge was made.
  std::uint64_t transfersStarted() const { return transfersStarted_; }

 private:
  struct Request {
    std::function<void(HttpOutcome)> done;
    std::shared_ptr<std::atomic<bool>> cancelled;
    std::thread worker;
  };
  // What queued deliveries hold on to: it outlives the bridge, so a late answer is dropped.
  struct Core {
    CurlRequestBridge* bridge;
  };
  struct Delivery;

  void post(RequestId id, HttpOutcome outcome);
  static void queueDelivery(Delivery* delivery);
  static int deliver(void* data);
  void complete(RequestId id, HttpOutcome outcome);

  UrlAllowList allowList_;
  std::shared_ptr<Core> core_;
  RequestId nextId_ = 1;
  std::uint64_t transfersStarted_ = 0;
  std::unordered_map<RequestId, Request> requests_;
  std::unordered_map<RequestId, std::thread> finishing_;  // workers of cancelled requests
};

}  // namespace sparkbench
