// One blocking HTTP exchange per call, each with its own libcurl handle and
// no state kept between calls, so the host's thread and the cloud link's own
// threads may send at the same time. libcurl's global set-up is done by each
// cloud-link object (awslink.cpp). Redirects are never followed and TLS
// verification keeps libcurl's defaults (on): an answer always comes from the
// server that was asked, proven by its certificate.
#include "cloud/http_transport.h"

#include <sys/stat.h>

#include <curl/curl.h>

namespace {

constexpr long kTotalTimeoutS = 30;
constexpr long kConnectTimeoutS = 10;
constexpr char kCaBundle[] = "/etc/ssl/certs/ca-certificates.crt";

struct Transfer {
  std::string* body;
  const StopCheck* stop;
};

size_t writeBody(char* data, size_t size, size_t count, void* target) {
  auto* t = static_cast<Transfer*>(target);
  size_t n = size * count;
  if (t->body->size() + n > kMaxAnswerBytes) return 0;  // libcurl ends the transfer
  return CurlWriteCallback(data, size, count, t->body);
}

// Called by libcurl at least about once a second while it connects, sends
// or waits; a non-zero result ends the transfer.
int progress(void* clientp, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* t = static_cast<const Transfer*>(clientp);
  return (*t->stop && (*t->stop)()) ? 1 : 0;
}

}  // namespace

size_t CurlWriteCallback(char* data, size_t size, size_t count, void* target) {
  size_t n = size * count;
  static_cast<std::string*>(target)->append(data, n);
  return n;
}

HttpResponse CurlHttpRequest(const std::string& method, const std::string& url, const HttpHeaders& headers,
                             const std::string& body, const std::atomic<bool>* abort) {
  StopCheck stop;
  if (abort) stop = [abort] { return abort->load(); };
  return CurlHttpRequest(method, url, headers, body, stop);
}

HttpResponse CurlHttpRequest(const std::string& method, const std::string& url, const HttpHeaders& headers,
                             const std::string& body, const StopCheck& stop) {
  HttpResponse r;
  CURL* curl = curl_easy_init();
  if (!curl) {
    r.error = "Failed to initialize curl";
    return r;
  }
  Transfer transfer{&r.body, &stop};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutS);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutS);
  // Threads of the host and of the link send at once: libcurl must not use
  // signals for its time-outs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  // The endpoints are text a host can change; nothing but HTTP(S) is spoken.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // The path goes out as written: libcurl would otherwise resolve "." and
  // ".." segments, and a request meant for one design could reach another
  // path of the service.
  curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  struct stat st;
  if (stat(kCaBundle, &st) == 0) curl_easy_setopt(curl, CURLOPT_CAINFO, kCaBundle);

  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
  } else if (method == "PUT" || method == "DELETE") {
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
  // A POST without fields would make libcurl read the body from the host's
  // standard input; an empty body is given as such.
  if (!body.empty() || method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }

  curl_slist* list = nullptr;
  for (const auto& h : headers) {
    std::string line = h.first + ": " + h.second;
    curl_slist* grown = curl_slist_append(list, line.c_str());
    if (!grown) {
      curl_slist_free_all(list);
      curl_easy_cleanup(curl);
      r.error = "Failed to initialize curl";
      return r;
    }
    list = grown;
  }
  if (list) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

  CURLcode rc = curl_easy_perform(curl);
  if (rc == CURLE_ABORTED_BY_CALLBACK) {
    // Only the stop check's answer aborts from a callback.
    r.cutShort = true;
    r.error = "cut short";
  } else if (rc != CURLE_OK) {
    r.error = std::string("curl error: ") + curl_easy_strerror(rc);
  } else {
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    r.httpStatus = static_cast<int>(status);
    r.ok = status >= 200 && status <= 299;
    if (!r.ok) r.error = "HTTP error: " + std::to_string(status);
  }
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  return r;
}

std::string UrlEncode(const std::string& text) {
  CURL* curl = curl_easy_init();
  if (!curl) return text;
  std::string out = text;
  char* escaped = curl_easy_escape(curl, text.data(), static_cast<int>(text.size()));
  if (escaped) {
    out = escaped;
    curl_free(escaped);
  }
  curl_easy_cleanup(curl);
  return out;
}

std::string utf8Prefix(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  // Step back over continuation bytes (10xxxxxx) to the start of the
  // character that would be split; a character has at most three of them.
  size_t cut = n;
  while (cut > 0 && n - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) cut = n;  // not UTF-8 here anyway
  return text.substr(0, cut);
}

std::string truncate(const std::string& text, unsigned long n) {
  if (text.size() <= n) return text;
  if (n < 3) return utf8Prefix(text, n);
  return utf8Prefix(text, n - 3) + "...";
}

bool hasControlCharacters(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}
