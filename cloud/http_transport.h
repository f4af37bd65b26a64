// One HTTP exchange over libcurl and the small text helpers of the cloud
// link. CurlHttpRequest sends exactly the request it is given and reports the
// outcome; it neither retries, logs nor reads JSON: the callers do that. The
// REST conventions of the design service (base URL, credentials, readable
// texts for 401/403/404) are awslink::DoHttpRequest, in http_requests.cpp.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>

struct HttpResponse {
  bool ok = false;       // an answer with a status 200..299 arrived
  int httpStatus = 0;    // 0 when no answer arrived
  std::string body;      // as received, also on HTTP errors
  std::string error;     // empty on success
  bool cutShort = false; // the stop check ended the exchange (error "cut short")
};

using HttpHeaders = std::map<std::string, std::string>;

// Answers larger than this are refused (the transfer is cut, status 0): no
// message of the services comes near it, and the link must not let a server
// fill the host's memory.
constexpr size_t kMaxAnswerBytes = 64u << 20;

// Asked about once a second (and more often while data flows) during an
// exchange; true cuts the exchange short.
using StopCheck = std::function<bool()>;

// Performs one exchange. Methods: "POST", "PUT", "DELETE"; anything else is a
// GET. A stop check that answers true, or a non-null `abort` that becomes
// true, cuts the exchange short (status 0, a "curl error: " text): a logout,
// the end of the engine object or the end of a call's time need not wait for
// a slow server.
HttpResponse CurlHttpRequest(const std::string& method, const std::string& url, const HttpHeaders& headers,
                             const std::string& body, const StopCheck& stop);
HttpResponse CurlHttpRequest(const std::string& method, const std::string& url, const HttpHeaders& headers,
                             const std::string& body, const std::atomic<bool>* abort = nullptr);

// libcurl's write function: appends the bytes to the target string.
size_t CurlWriteCallback(char* data, size_t size, size_t count, void* target);

// Escapes one path segment: every byte except letters, digits and "-._~"
// becomes %XX (upper-case hex). The text unchanged if libcurl cannot escape.
std::string UrlEncode(const std::string& text);

// A text of at most n bytes unchanged; a longer one cut to at most n - 3
// bytes on a UTF-8 character boundary and ended with "...".
std::string truncate(const std::string& text, unsigned long n);

// Cuts text to at most n bytes without splitting a UTF-8 character.
std::string utf8Prefix(const std::string& text, size_t n);

// True when the text holds a byte below 0x20 or DEL: such a text cannot be
// sent as a header value without changing the request.
bool hasControlCharacters(const std::string& text);
