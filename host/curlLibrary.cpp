/*
 * Loads libcurl at run time and hands out a table of its functions. The first call to
 * curlLibrary() runs open(), which fills the table name by name and then initialises the library.
 * The outcome stays in a static, success or failure alike, so a failed opening is not tried again
 * and later callers get the same reason.
 */
#include "host/curlLibrary.hpp"

#include <dlfcn.h>

#include <mutex>

namespace sparkbench {

namespace {

// The name the package of the development files links against.
constexpr const char* CURL_SONAME = "libcurl.so.4";

struct Opened {
  CurlLibrary functions{};
  bool complete = false;
  std::string error;
};

template <typename Function>
bool resolve(void* handle, const char* name, Function& function, std::string& error) {
  // dlsym gives an untyped address, so nothing checks the cast: the field's declared signature has
  // to match libcurl's own.
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (function == nullptr && error.empty()) error = std::string(CURL_SONAME) + " lacks " + name;
  return function != nullptr;
}

Opened open() {
  Opened opened;
  void* handle = dlopen(CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    opened.error = why != nullptr ? why : std::string(CURL_SONAME) + " cannot be opened";
    return opened;
  }
  CurlLibrary& f = opened.functions;
  std::string& e = opened.error;
  // Joined with & rather than &&, so each name is looked up and each field set even after a miss;
  // the error keeps the first miss met.
  const bool all = resolve(handle, "curl_global_init", f.global_init, e) &
                   resolve(handle, "curl_easy_init", f.easy_init, e) &
                   resolve(handle, "curl_easy_setopt", f.easy_setopt, e) &
                   resolve(handle, "curl_easy_perform", f.easy_perform, e) &
                   resolve(handle, "curl_easy_getinfo", f.easy_getinfo, e) &
                   resolve(handle, "curl_easy_cleanup", f.easy_cleanup, e) &
                   resolve(handle, "curl_easy_strerror", f.easy_strerror, e) &
                   resolve(handle, "curl_slist_append", f.slist_append, e) &
                   resolve(handle, "curl_slist_free_all", f.slist_free_all, e) &
                   resolve(handle, "curl_url", f.url, e) &
                   resolve(handle, "curl_url_set", f.url_set, e) &
                   resolve(handle, "curl_url_get", f.url_get, e) &
                   resolve(handle, "curl_url_cleanup", f.url_cleanup, e) &
                   resolve(handle, "curl_free", f.free, e);
  if (!all) return opened;
  // Once, before any other call, as libcurl asks; the handle stays open for good.
  if (const CURLcode status = f.global_init(CURL_GLOBAL_DEFAULT); status != CURLE_OK) {
    opened.error = std::string("libcurl did not initialise: ") + f.easy_strerror(status);
    return opened;
  }
  opened.complete = true;
  return opened;
}

}  // namespace

const CurlLibrary* curlLibrary(std::string& error) {
  static std::once_flag once;
  static Opened opened;
  // Threads that arrive during the opening wait here until it is done. Afterwards the static is
  // only read, so it needs no lock.
  std::call_once(once, [] { opened = open(); });
  if (!opened.complete) {
    error = "the network library is not available (" + opened.error + ")";
    return nullptr;
  }
  return &opened.functions;
}

}  // namespace sparkbench
