// One browser session: owns its application, renders its page and answers its events.
#ifndef WT_WEB_WEB_SESSION_H_
#define WT_WEB_WEB_SESSION_H_

#include <memory>
#include <string>

#include <Wt/WApplication>
#include <Wt/WEnvironment>

#include "web/SessionBackend.h"

namespace Wt {
namespace web {

class WebSession : public SessionBackend {
 public:
  explicit WebSession(const EnvironmentData& data);
  ~WebSession() override;

  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  // Calls the creator with this session's environment; its exception propagates.
  void start(const ApplicationCreator& create);

  std::string renderPage() override;
  std::string handleEvents(const std::string& jsonBody) override;
  bool alive() const override { return alive_; }

  WApplication* application() const { return app_.get(); }

 private:
  WEnvironment env_;
  std::unique_ptr<WApplication> app_;
  bool alive_ = true;
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_WEB_SESSION_H_
