// What the workbench asks of the desktop beyond the store's needs (platform.hpp): files in and
// out, the confirmation box, a monotonic clock and outbound requests. host/ implements these
// with GTK and libcurl; tests fake them. Every callback runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/circuit/platform.hpp"

namespace sparkbench {

// Which files the chooser offers, e.g. {"Project files", {"*.json"}, {"application/json"}}.
struct FileTypeFilter {
  std::string name;
  std::vector<std::string> patterns;
  std::vector<std::string> mediaTypes;
  // When not 0, a larger file is refused (TooLarge) before it is read or encoded.
  std::uint64_t maxBytes = 0;
};

enum class FileReadMode {
  Text,     // UTF-8 text; invalid bytes become U+FFFD, a leading byte-order mark is dropped
  Bytes,    // the bytes as they are, for a reader that checks them itself and says where
  DataUrl,  // "data:<media type>;base64,<bytes>"
};

struct FileChoice {
  enum class Status { Cancelled, Read, Failed, TooLarge };
  Status status = Status::Cancelled;
  std::string name;        // the file's base name
  std::string contents;    // the text, the bytes or the data URL; empty unless Read
  std::uint64_t size = 0;  // the file's size in bytes (TooLarge: at least this many)
  std::string error;       // why it could not be read (Failed)
};

class FileInput {
 public:
  virtual ~FileInput() = default;
  // Lets the user choose one file and reads it; `done` runs once, also on cancel.
  virtual void chooseFile(const std::string& title, const FileTypeFilter& filter, FileReadMode mode,
                          std::function<void(FileChoice)> done) = 0;
};

struct FileSaveOutcome {
  enum class Status { Cancelled, Saved, Failed };
  Status status = Status::Cancelled;
  std::string path;
  std::string error;
};

class FileOutput {
 public:
  virtual ~FileOutput() = default;
  // Offers `text` as a file; the user picks the folder and may change the suggested name.
  virtual void saveTextFile(const std::string& suggestedName, const std::string& mediaType,
                            const std::string& text, std::function<void(FileSaveOutcome)> done) = 0;
};

class ConfirmationBox {
 public:
  virtual ~ConfirmationBox() = default;
  // A modal OK / Cancel question; true when OK was chosen.
  virtual bool confirm(const std::string& message) = 0;
};

// Milliseconds from an arbitrary start that never go backwards (animation, simulation time).
class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual double monotonicMs() = 0;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // absolute
  HttpHeaders headers;
  std::optional<std::string> body;
};

struct HttpResponse {
  long status = 0;
  std::string statusText;
  std::string url;      // the address that answered
  HttpHeaders headers;  // names in lower case, in the order received
  std::string body;
};

// Either an answer (any status) or, when none came, the reason.
struct HttpOutcome {
  std::optional<HttpResponse> response;
  std::string error;
};

class RequestBridge {
 public:
  using RequestId = std::uint64_t;  // 0 is never a valid id
  virtual ~RequestBridge() = default;
  // Starts a request and returns at once; `done` runs later on the user-interface thread,
  // exactly once unless the request is cancelled first. A URL outside the allow-list fails
  // with an error and no network activity.
  virtual RequestId send(HttpRequest request, std::function<void(HttpOutcome)> done) = 0;
  // After cancel, `done` of that request never runs.
  virtual void cancel(RequestId id) = 0;
};

// Everything the desktop gives the workbench, handed to its views in one piece.
struct WorkbenchServices {
  KeyValueStore& storage;
  TimerScheduler& timers;
  Clock& clock;
  MonotonicClock& monotonicClock;
  FileInput& fileInput;
  FileOutput& fileOutput;
  ConfirmationBox& confirmation;
  RequestBridge& requests;
};

}  // namespace sparkbench
