// libcurl, opened when the first request needs it instead of at start-up: the library and the
// TLS, Kerberos and LDAP stacks it pulls in cost the program about a tenth of its start and
// several megabytes of memory, and most sessions never reach the network.
#pragma once

#include <curl/curl.h>

#include <string>

namespace sparkbench {

// The libcurl functions the program calls, with libcurl's own signatures.
struct CurlLibrary {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* handle);
  CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* handle);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* line);
  void (*slist_free_all)(curl_slist* list);
  CURLU* (*url)();
  CURLUcode (*url_set)(CURLU* handle, CURLUPart part, const char* content, unsigned flags);
  CURLUcode (*url_get)(const CURLU* handle, CURLUPart part, char** content, unsigned flags);
  void (*url_cleanup)(CURLU* handle);
  void (*free)(void* pointer);
};

// The library, opened and globally initialised on the first call from any thread and kept
// until the program ends; null when it cannot be opened, with `error` saying why.
const CurlLibrary* curlLibrary(std::string& error);

}  // namespace sparkbench
