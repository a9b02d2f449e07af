// The browser's side of the application protocol (docs/ARCHITECTURE.md) over one BenchClient
// connection: a page load that starts a session, and event requests posted to it.
#ifndef BENCH_SESSION_CLIENT_H_
#define BENCH_SESSION_CLIENT_H_

#include <cstddef>
#include <stdexcept>
#include <string>

#include "BenchClient.h"
#include "BenchRequest.h"

namespace bench {

class SessionClient {
 public:
  struct Page {
    std::string sessionId;
    std::string enButton;  // the ids of the two language buttons
    std::string plButton;
    std::size_t bytes = 0;
  };

  explicit SessionClient(unsigned short port) : http_(port) {}

  BenchClient& http() { return http_; }

  // GET / as a browser's page load: a new session. Throws unless the page came with a session
  // id and both language buttons.
  Page loadPage() {
    static const BenchRequest request(
        "GET", "/", {{"Accept", "text/html,application/xhtml+xml"}, {"Accept-Language", "en"}});
    const BenchResponse& res = http_.send(request);
    if (res.status != 200)
      throw std::runtime_error("page load: status " + std::to_string(res.status));
    Page page{quotedValueAfter(res.body, "sid"), idOfElementWithClass(res.body, "lang_button_en"),
              idOfElementWithClass(res.body, "lang_button_pl"), res.body.size()};
    if (page.sessionId.empty() || page.enButton.empty() || page.plButton.empty())
      throw std::runtime_error("page load: no session id or language buttons in the page");
    return page;
  }

  // The POST of one or more events (JSON objects, comma-separated) to a session; made once, it
  // can be sent again and again.
  static BenchRequest eventRequest(const std::string& sessionId, const std::string& events) {
    return BenchRequest("POST", "/?wtd=" + sessionId, {{"Content-Type", "application/json"}},
                        "{\"media\":{},\"events\":[" + events + "]}");
  }

  // Sends an event request and returns the reply body (valid until the next request); throws
  // unless 200.
  const std::string& post(const BenchRequest& eventRequest) {
    const BenchResponse& res = http_.send(eventRequest);
    if (res.status != 200)
      throw std::runtime_error("event: status " + std::to_string(res.status));
    return res.body;
  }

  const std::string& sendEvent(const std::string& sessionId, const std::string& event) {
    return post(eventRequest(sessionId, event));
  }

  static std::string clickEvent(const std::string& id) {
    return "{\"s\":\"" + id + ".click\"}";
  }
  static std::string pathEvent(const std::string& path) {
    return "{\"t\":\"path\",\"p\":\"" + path + "\"}";
  }
  // Sent by the page on pagehide: the session ends at once.
  static std::string closeEvent() { return "{\"t\":\"close\"}"; }

 private:
  // The value in `key":"value"`, `key:"value"` or `key="value"` at the key's first occurrence,
  // or "".
  static std::string quotedValueAfter(const std::string& text, const std::string& key) {
    std::size_t at = text.find(key);
    if (at == std::string::npos)
      return "";
    std::size_t start = at + key.size();
    while (start < text.size() && std::string("\":= ").find(text[start]) != std::string::npos)
      ++start;
    std::size_t end = text.find('"', start);
    return end == std::string::npos ? "" : text.substr(start, end - start);
  }

  // The id of the element whose class attribute carries cssClass.
  static std::string idOfElementWithClass(const std::string& html, const std::string& cssClass) {
    std::size_t at = html.find(cssClass);
    std::size_t tagStart = at == std::string::npos ? at : html.rfind('<', at);
    if (tagStart == std::string::npos)
      return "";
    std::size_t tagEnd = html.find('>', tagStart);
    return quotedValueAfter(html.substr(tagStart, tagEnd - tagStart), " id");
  }

  BenchClient http_;
};

}  // namespace bench

#endif  // BENCH_SESSION_CLIENT_H_
