/*
 * Carries JSON requests to the service and turns what comes back into an ApiResult. postJson()
 * serialises the body and hands over to apiRequest(), which completes the address and headers and
 * passes the request to the bridge; the outcome goes through toResult() on its way to the caller's
 * callback. answerText() is for the caller afterwards, to take one text out of the body.
 */
#include "assistant/client/apiRequest.hpp"

#include <algorithm>
#include <cctype>

#include "assistant/client/serviceText.hpp"
#include "lib/records/circuitJson.hpp"

namespace sparkbench {

namespace {

bool sameHeaderName(const std::string& a, const std::string& b) {
  // The four-iterator form also compares lengths, so "Content" does not match "Content-Type".
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // tolower() is undefined for negative values, which a plain char can hold, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Unreadable, oversized or non-JSON bodies all become an empty object.
Json readBody(const std::string& text) {
  // Checked before parsing, so that an oversized body costs no parsing time. A body of exactly the
  // limit is still read.
  if (text.size() > MAX_ANSWER_BYTES) return Json::object();
  ReadResult<Json> parsed = parseJson(text);
  if (!parsed) return Json::object();
  return std::move(*parsed.value);
}

ApiResult toResult(HttpOutcome outcome) {
  ApiResult result;
  if (!outcome.response) {
    result.error = RequestFailure{outcome.error};
    return result;
  }
  const HttpResponse& response = *outcome.response;
  result.body = readBody(response.body);
  // A failure keeps its body as well. Status 429 with {"error": "rate_limited"} gives the code
  // "rate_limited"; 502 with an HTML page gives "request_failed".
  if (response.status < 200 || response.status > 299) {
    const auto code = result.body.is_object() ? result.body.find("error") : result.body.end();
    const bool named = result.body.is_object() && code != result.body.end() && code->is_string();
    result.error =
        ApiError{response.status, named ? code->get<std::string>() : REQUEST_FAILED_CODE};
  }
  return result;
}

}  // namespace

const char* defaultApiBaseUrl() {
  return API_BASE_URL;
}

AssistantApi::AssistantApi(RequestBridge& bridge, std::string baseUrl)
    : bridge_(bridge), baseUrl_(std::move(baseUrl)) {}

void AssistantApi::apiRequest(const std::string& path, ApiRequestOptions options,
                              ApiCallback done) {
  HttpRequest request;
  request.method = std::move(options.method);
  request.url = baseUrl_ + path;
  request.headers = std::move(options.headers);
  const bool typed = std::any_of(request.headers.begin(), request.headers.end(), [](const auto& h) {
    return sameHeaderName(h.first, "Content-Type");
  });
  // A type set by the caller wins, in whatever case its name is written; a request without a body
  // gets none.
  if (options.body && !typed) request.headers.emplace_back("Content-Type", "application/json");
  request.body = std::move(options.body);
  // Captures the callback but not `this`, so the answer does not need the AssistantApi to be
  // alive.
  bridge_.send(std::move(request), [done = std::move(done)](HttpOutcome outcome) {
    if (done) done(toResult(std::move(outcome)));
  });
}

void AssistantApi::postJson(const std::string& path, const Json& body, ApiCallback done) {
  ApiRequestOptions options;
  options.body = writeJson(body);
  apiRequest(path, std::move(options), std::move(done));
}

std::optional<std::string> answerText(const Json& body, const char* field) {
  if (!body.is_object()) return std::nullopt;
  const auto it = body.find(field);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  const std::string& text = it->get_ref<const std::string&>();
  // A blank text counts as missing, so callers have a single case to handle.
  if (!hasVisibleText(text)) return std::nullopt;
  return text;
}

}  // namespace sparkbench
