// Playback driven from the Play column: every transition of the playback states, as one table
// of cases. Each case brings a fresh column into its starting state, then checks what a single
// event sends to the browser and shows.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include "PlayColumnHarness.h"

namespace apptest {
namespace {

// Each value maps to one harness call in run(); RefreshCell re-renders a cell by handing the
// delegate that cell's own widget.
enum class Event { ClickPlay, ClickStop, Tick, TrackEnds, RefreshCell };

// One browser event together with the player state the browser reports with it.
struct Step {
  Event event;
  int row;
  // These two values go to report() before the event runs, as the state the browser sends along
  // with that event.
  bool playing;
  int readyState;
};

// The defaults model a first click: nothing is playing and readyState is 0, so no media has loaded
// yet.
Step clickPlay(int row, bool playing = false, int readyState = 0)
{
  return {Event::ClickPlay, row, playing, readyState};
}
Step clickStop(int row, bool playing = false, int readyState = 4)
{
  return {Event::ClickStop, row, playing, readyState};
}
Step tick(int readyState) { return {Event::Tick, 0, false, readyState}; }
Step trackEnds() { return {Event::TrackEnds, 0, false, 4}; }
Step refresh(int row, bool playing) { return {Event::RefreshCell, row, playing, 4}; }

// This is how the poll timer should look after the event. None means no timer change was ever
// seen. Started means the event (re)started it, active at 100 ms. Running means it is still active
// but the event did not restart it. Stopped means it exists but is inactive.
enum class Timer { None, Started, Running, Stopped };

// One transition: the steps that reach the starting state, the event under test, the player
// commands that event alone queues, the expected play-icon files of rows 0 and 1, the expected MP3
// source and the timer state.
struct PlaybackCase {
  const char* name;
  std::vector<Step> before;
  Step event;
  std::vector<std::string> commands;
  const char* playIcon0;
  const char* playIcon1;
  const char* source;
  Timer timer;
  std::vector<std::string> links = {"1.mp3", "2.mp3"};
};

std::ostream& operator<<(std::ostream& out, const PlaybackCase& c) { return out << c.name; }

// The state is reported first so that the event's handler sees what the browser sent with that
// event, not the previous step's state.
void run(PlayColumnHarness& column, const Step& step)
{
  column.report(step.playing, step.readyState);
  switch (step.event) {
    case Event::ClickPlay: column.clickPlay(step.row); break;
    case Event::ClickStop: column.clickStop(step.row); break;
    case Event::Tick: column.tick(); break;
    case Event::TrackEnds: column.trackEnds(); break;
    case Event::RefreshCell: column.refresh(step.row); break;
  }
}

// Starting states, reached the way a user reaches them.
const std::vector<Step> kLoading = {clickPlay(0)};
// The readyState-4 tick after the click is what sends "play". kPaused and kStopped then click row
// 0's play or stop icon while it is reported playing.
const std::vector<Step> kPlaying = {clickPlay(0), tick(4)};
const std::vector<Step> kPaused = {clickPlay(0), tick(4), clickPlay(0, true, 4)};
const std::vector<Step> kStopped = {clickPlay(0), tick(4), clickStop(0, true)};

std::vector<Step> then(std::vector<Step> steps, const Step& next)
{
  steps.push_back(next);
  return steps;
}

const char kPlay[] = "play.png";
const char kPause[] = "pause.png";

// For example, Loading_ClickOther_Switches starts with row 0 requested and clicks row 1. It
// expects one "stop", row 0 back on play.png, row 1 on pause.png, the source switched to 2.mp3 and
// the timer restarted.
const PlaybackCase kCases[] = {
    {"NoTrack_ClickPlay_Loads", {}, clickPlay(0), {}, kPause, kPlay, "1.mp3", Timer::Started},
    {"Loading_TickNotReady_KeepsWaiting", kLoading, tick(0), {}, kPause, kPlay, "1.mp3",
     Timer::Running},
    {"Loading_TickReady1_Plays", kLoading, tick(1), {"play"}, kPause, kPlay, "1.mp3",
     Timer::Stopped},
    {"Loading_TickReady2_Plays", kLoading, tick(2), {"play"}, kPause, kPlay, "1.mp3",
     Timer::Stopped},
    {"Loading_TickReady3_Plays", kLoading, tick(3), {"play"}, kPause, kPlay, "1.mp3",
     Timer::Stopped},
    {"Loading_TickReady4_Plays", kLoading, tick(4), {"play"}, kPause, kPlay, "1.mp3",
     Timer::Stopped},
    {"Loading_ClickActive_RestartsInterval", kLoading, clickPlay(0), {}, kPause, kPlay, "1.mp3",
     Timer::Started},
    {"Playing_ClickActive_Pauses", kPlaying, clickPlay(0, true, 4), {"pause"}, kPlay, kPlay,
     "1.mp3", Timer::Stopped},
    {"Paused_ClickActive_Resumes", kPaused, clickPlay(0, false, 4), {}, kPause, kPlay, "1.mp3",
     Timer::Started},
    {"Stopped_ClickActive_Reloads", kStopped, clickPlay(0, false, 4), {}, kPause, kPlay, "1.mp3",
     Timer::Started},
    {"Loading_ClickOther_Switches", kLoading, clickPlay(1), {"stop"}, kPlay, kPause, "2.mp3",
     Timer::Started},
    {"Playing_ClickOther_Switches", kPlaying, clickPlay(1, true, 4), {"stop"}, kPlay, kPause,
     "2.mp3", Timer::Started},
    {"Paused_ClickOther_Switches", kPaused, clickPlay(1, false, 4), {"stop"}, kPlay, kPause,
     "2.mp3", Timer::Started},
    {"Stopped_ClickOther_Switches", kStopped, clickPlay(1, false, 4), {"stop"}, kPlay, kPause,
     "2.mp3", Timer::Started},
    {"Playing_StopOtherRow_Stops", kPlaying, clickStop(1, true), {"stop"}, kPlay, kPlay, "1.mp3",
     Timer::Stopped},
    {"Loading_StopActiveRow_Stops", kLoading, clickStop(0), {"stop"}, kPlay, kPlay, "1.mp3",
     Timer::Stopped},
    {"NoTrack_Stop_StaysWithoutTrack", {}, clickStop(0), {"stop"}, kPlay, kPlay, "Lintover.mp3",
     Timer::None},
    {"StoppedOnOtherRow_ClickActive_KeepsSource", then(kPlaying, clickStop(1, true)),
     clickPlay(0, false, 4), {}, kPause, kPlay, "1.mp3", Timer::Started},
    {"Playing_TrackEnds_StopsOncePerCell", kPlaying, trackEnds(), {"stop", "stop"}, kPlay, kPlay,
     "1.mp3", Timer::Stopped},
    {"ManyRequests_OneReadyTickPlaysOnce",
     {clickPlay(0), clickPlay(0), clickPlay(1), clickPlay(0), clickPlay(0)}, tick(1), {"play"},
     kPause, kPlay, "1.mp3", Timer::Stopped},
    {"SameLinkOnTwoRows_ClickOtherWhilePlaying_Pauses", kPlaying, clickPlay(1, true, 4),
     {"pause"}, kPause, kPlay, "1.mp3", Timer::Stopped, {"1.mp3", "1.mp3"}},
    {"Playing_RefreshActiveCell_KeepsPlaying", kPlaying, refresh(0, true), {}, kPlay, kPlay,
     "1.mp3", Timer::Stopped},
    {"ActiveIconGoneWhilePlaying_ClickOther_TakesItsLinkAndPauses",
     then(kPlaying, refresh(0, true)), clickPlay(1, true, 4), {"pause"}, kPlay, kPlay, "2.mp3",
     Timer::Stopped},
};

class Playback : public testing::TestWithParam<PlaybackCase> {};

TEST_P(Playback, EventLeadsToExpectedState)
{
  const PlaybackCase& c = GetParam();
  // Each case gets a fresh column, so no state carries over between transitions.
  PlayColumnHarness column(c.links);
  for (const Step& step : c.before) {
    run(column, step);
    // Draining after every step leaves only the event's own commands for the comparison below. It
    // also resets timerStarted, so Started and Running judge the event alone.
    column.takeCommands();
  }

  run(column, c.event);

  EXPECT_EQ(c.commands, column.takeCommands());
  EXPECT_EQ(c.playIcon0, column.playIconFile(0));
  EXPECT_EQ(c.playIcon1, column.playIconFile(1));
  EXPECT_EQ("stop.png", column.stopIcon(0)->imageLink().url());
  EXPECT_EQ("stop.png", column.stopIcon(1)->imageLink().url());
  EXPECT_EQ(c.source, column.source());

  // This stays null until some drained operation named a timer; an id seen during the before steps
  // is kept.
  Wt::WTimer* timer = column.pollTimer();
  switch (c.timer) {
    case Timer::None:
      EXPECT_EQ(nullptr, timer);
      break;
    case Timer::Started:
      ASSERT_NE(nullptr, timer);
      EXPECT_TRUE(column.timerStarted());
      EXPECT_TRUE(timer->isActive());
      EXPECT_EQ(100, timer->interval());
      break;
    case Timer::Running:
      ASSERT_NE(nullptr, timer);
      EXPECT_FALSE(column.timerStarted());
      EXPECT_TRUE(timer->isActive());
      break;
    case Timer::Stopped:
      ASSERT_NE(nullptr, timer);
      EXPECT_FALSE(timer->isActive());
      break;
  }
}

// Test names come from the case names, which gtest requires to be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(States, Playback, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PlaybackCase>& info) {
                           return std::string(info.param.name);
                         });

// The delegate owns its poll timer: the timer goes with it, after the icons that refer to the
// delegate.
TEST(PlaybackTimer, GoesWithTheDelegate)
{
  std::vector<std::string> order;
  auto column = std::make_unique<PlayColumnHarness>();
  // Clicking play starts the poll timer, and draining records its id so pollTimer() can find it.
  column->clickPlay(0);
  column->takeCommands();
  Wt::WTimer* timer = column->pollTimer();
  ASSERT_NE(nullptr, timer);
  // The callbacks capture order by reference, and order is declared before column, so it is still
  // alive when reset() runs them.
  timer->destroyed().connect([&](Wt::WObject*) { order.push_back("timer"); });
  column->delegate()->destroyed().connect([&](Wt::WObject*) { order.push_back("delegate"); });
  column->playIcon(0)->destroyed().connect([&](Wt::WObject*) { order.push_back("icon"); });

  // Destroys the harness: its driver goes before its application, whose root still holds the
  // delegate and the cells.
  column.reset();

  EXPECT_EQ((std::vector<std::string>{"icon", "timer", "delegate"}), order);
}

// Switching tracks stops the player before replacing its source: the reply tells the browser to
// stop before it hands it the new source, so the new track is not stopped as it loads.
TEST(PlaybackReply, SwitchStopsTheOldTrackBeforeLoadingTheNewOne)
{
  PlayColumnHarness column;
  column.report(false, 0);
  column.clickPlay(0);
  // Rendering the full page first leaves renderUpdate() below with only the changes the second
  // click makes.
  column.driver().renderPage();

  // The player is reported playing and ready, so the click on row 1 switches away from a playing
  // track.
  column.report(true, 4);
  column.clickPlay(1);
  const boost::json::array ops =
      boost::json::parse(column.driver().renderUpdate()).at("ops").as_array();

  const std::string id = column.player()->id();
  std::vector<std::string> playerOps;
  for (const auto& value : ops) {
    const boost::json::array& op = value.as_array();
    // Each op is an array of kind, target id and payload; ops for other widgets or without a
    // payload are skipped.
    if (op.size() < 3 || op[1] != boost::json::value(id)) continue;
    if (op[0] == "media") playerOps.push_back("media " + std::string(op[2].as_string()));
    if (op[0] == "attrs" && op[2].as_object().contains("src"))
      playerOps.push_back("src " + std::string(op[2].at("src").as_string()));
  }
  EXPECT_EQ((std::vector<std::string>{"media stop", "src 2.mp3"}), playerOps)
      << boost::json::serialize(ops);
}

}  // namespace
}  // namespace apptest
