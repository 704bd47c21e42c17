// The workbench's client of the assistant service. A request goes to the base address followed
// by the path, through the host's request bridge (which admits only allow-listed addresses),
// and its answer is handed back on the user-interface thread. Nothing is retried, cancelled or
// timed out, and no credentials are sent.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "assistant/client/apiError.hpp"
#include "lib/circuit/workbenchServices.hpp"
#include "lib/records/records.hpp"

namespace sparkbench {

// A body larger than this is not read; it counts as a body that is not JSON.
inline constexpr std::size_t MAX_ANSWER_BYTES = 8 * 1024 * 1024;

// The hosted service's address, or the one the build was configured with (API_BASE_URL).
const char* defaultApiBaseUrl();

struct ApiRequestOptions {
  std::string method = "POST";
  HttpHeaders headers;
  std::optional<std::string> body;
};

// The parsed body of a successful answer (an empty object when the body was not JSON), or why
// the request failed.
struct ApiResult {
  Json body = Json::object();
  std::optional<AiError> error;

  bool ok() const { return !error.has_value(); }
};

using ApiCallback = std::function<void(ApiResult)>;

class AssistantApi {
 public:
  // `baseUrl` without a trailing "/".
  explicit AssistantApi(RequestBridge& bridge, std::string baseUrl = defaultApiBaseUrl());

  const std::string& baseUrl() const { return baseUrl_; }

  // Starts the request and returns at once; `done` runs once, later, on the user-interface
  // thread, never inside this call.
  void apiRequest(const std::string& path, ApiRequestOptions options, ApiCallback done);

  // POSTs the object as JSON.
  void postJson(const std::string& path, const Json& body, ApiCallback done);

 private:
  RequestBridge& bridge_;
  std::string baseUrl_;
};

// The answer's string field; none when it is missing, of another kind or holds nothing but
// white space and control characters (the answer could not be read).
std::optional<std::string> answerText(const Json& body, const char* field);

}  // namespace sparkbench
