/*
 * Lets tests drive an application's rendering and read what it queued without a browser. A full
 * page, the body and incremental updates all go through one renderer that lives as long as the
 * driver, so each update follows from what that renderer already produced. A single widget is
 * rendered without that renderer. Media, timer, path and title operations are drained from the
 * application and turned into public PendingOperation values. Timers are looked up by id in the
 * application's registry.
 */
#include <Wt/Test/WTestDriver>

#include <Wt/WApplication>

#include "web/ApplicationImpl.h"
#include "web/Renderer.h"

namespace Wt {
namespace Test {

namespace {

WTestDriver::PendingOperation::Kind kindOf(web::ApplicationImpl::Op::Kind kind) {
  switch (kind) {
    case web::ApplicationImpl::Op::Media: return WTestDriver::PendingOperation::MediaCommand;
    case web::ApplicationImpl::Op::Timer: return WTestDriver::PendingOperation::TimerChange;
    case web::ApplicationImpl::Op::Path: return WTestDriver::PendingOperation::PathChange;
    case web::ApplicationImpl::Op::Title: return WTestDriver::PendingOperation::TitleChange;
  }
  // Reached only when kind holds no listed enumerator, since each of the four cases returns.
  return WTestDriver::PendingOperation::TitleChange;
}

}  // namespace

// One renderer for the driver's life, as one session has: whatever it remembers between a page
// and the updates after it stays remembered.
struct WTestDriver::Rendering {
  explicit Rendering(WApplication& app) : renderer(app) {}
  web::Renderer renderer;
};

WTestDriver::WTestDriver(WApplication& app)
    : app_(app), rendering_(std::make_unique<Rendering>(app)) {}

WTestDriver::~WTestDriver() = default;

std::string WTestDriver::renderPage(const std::string& sessionId, int keepAliveSeconds) {
  return rendering_->renderer.renderPage(sessionId, keepAliveSeconds);
}

std::string WTestDriver::renderBody() { return rendering_->renderer.renderBody(); }

std::string WTestDriver::renderUpdate() { return rendering_->renderer.renderUpdateReply(); }

// Static on the renderer, so this neither reads nor changes the session renderer's remembered
// state.
std::string WTestDriver::renderWidget(WWidget* widget) {
  return web::Renderer::renderWidget(widget);
}

// The application's queue is taken, so a second call with nothing queued in between returns an
// empty vector. Each operation's widgetOpsBefore is not carried into PendingOperation.
std::vector<WTestDriver::PendingOperation> WTestDriver::takePendingOperations() {
  std::vector<PendingOperation> result;
  for (const web::ApplicationImpl::Op& op : app_.impl().takeOps())
    result.push_back(PendingOperation{kindOf(op.kind), op.target, op.command, op.interval});
  return result;
}

WTimer* WTestDriver::findTimer(const std::string& id) const { return app_.impl().findTimer(id); }

}  // namespace Test
}  // namespace Wt
