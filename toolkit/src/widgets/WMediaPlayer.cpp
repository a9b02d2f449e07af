/*
 * Implements an audio or video player that renders one chosen source as src. It is driven from the
 * server by play, pause and stop commands queued on the current ApplicationImpl. The browser
 * reports back through the state signal, which updates the playing flag and the ready state. Once
 * the ended signal is connected, data-wt-ended tells the browser to send it.
 */
#include <Wt/WMediaPlayer>

#include <algorithm>

#include "web/ApplicationImpl.h"
#include "web/DomElement.h"

namespace Wt {

WMediaPlayer::WMediaPlayer(MediaType mediaType, WContainerWidget* parent)
    : WWidget(parent),
      mediaType_(mediaType),
      ended_(this, "ended"),
      stateReported_(this, "state") {
  stateReported_.setReportsState(true);
  stateReported_.connect(this, &WMediaPlayer::setClientMediaState);
  // The browser reports the end only to a server that listens.
  ended_.setConnectHook([this] { repaint(RepaintAttributes); });
}

WMediaPlayer::~WMediaPlayer() = default;

void WMediaPlayer::addSource(Encoding encoding, const WLink& link) {
  const std::string before = sourceUrl();
  sources_.push_back(Source{encoding, link});
  // A repaint happens only when the chosen source changes; e.g. adding another encoding after an
  // MP3 source keeps the MP3 and repaints nothing.
  if (sourceUrl() != before) repaint(RepaintAttributes);
}

WLink WMediaPlayer::getSource(Encoding encoding) const {
  for (const Source& s : sources_)
    if (s.encoding == encoding) return s.link;
  return WLink();
}

void WMediaPlayer::clearSources() {
  const std::string before = sourceUrl();
  sources_.clear();
  // Clearing repaints only if some source was being rendered.
  if (!before.empty()) repaint(RepaintAttributes);
}

// The element plays one file: the first MP3 one, else the first of any other audio or video
// encoding. A null link only declares an encoding.
std::string WMediaPlayer::sourceUrl() const {
  for (const Source& s : sources_)
    if (s.encoding == MP3 && !s.link.isNull()) return s.link.url();
  for (const Source& s : sources_)
    if (s.encoding != PosterImage && !s.link.isNull()) return s.link.url();
  return std::string();
}

void WMediaPlayer::setControlsWidget(WWidget* controls) {
  if (controls == controls_) return;
  // The previous controls widget is deleted, and childWidgetRemoved clears controls_ if it runs
  // during that deletion.
  delete controls_;
  controls_ = controls;
  if (controls_) addChildWidget(controls_);
}

void WMediaPlayer::childWidgetRemoved(WWidget* child) {
  if (child == controls_) controls_ = nullptr;
}

void WMediaPlayer::play() { sendCommand("play"); }

void WMediaPlayer::pause() { sendCommand("pause"); }

void WMediaPlayer::stop() { sendCommand("stop"); }

void WMediaPlayer::sendCommand(const std::string& command) {
  // Without a current application the command is dropped.
  if (web::ApplicationImpl* impl = web::ApplicationImpl::current())
    impl->queueMediaCommand(id(), command);
}

void WMediaPlayer::setClientMediaState(bool paused, int readyState) {
  playing_ = !paused;
  // The reported state is clamped to 0..4, so 7 becomes 4 and -1 becomes 0.
  readyState_ = static_cast<ReadyState>(std::clamp(readyState, 0, 4));
}

void WMediaPlayer::fillDomElement(web::DomElement& element) const {
  element.setTag(mediaType_ == Video ? "video" : "audio");
  fillCommonAttributes(element);
  element.setAttribute("preload", "auto");
  const std::string url = sourceUrl();
  // With no usable source there is no src attribute at all.
  if (!url.empty()) element.setAttribute("src", url);
  if (ended_.isConnected()) element.setAttribute("data-wt-ended", "1");
}

}  // namespace Wt
