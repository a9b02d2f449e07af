// The explorer entry rebuilds its track table each time it becomes the selected entry.
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include <Wt/Test/WServerLogCapture>
#include <Wt/WMediaPlayer>
#include <Wt/WStandardItemModel>
#include <Wt/WTableCell>
#include <Wt/WTableView>

#include "explorer/TesmorItemDelegate.h"

#include "AppTestSupport.h"

// Allocation failure is the one way a track table build can fail in production; the tests make
// the allocation of one object size fail once, on demand. They also note the blocks of one size
// handed out from a chosen moment on: an object found among them was made after that moment.
namespace {
// The size whose next allocation throws, with 0 meaning disarmed. operator new swaps it back to 0
// when it fires, so only one allocation fails.
std::atomic<std::size_t> failAllocationOfSize{0};

// 0 turns recording off. Blocks beyond the 64th are still counted but are not stored.
std::atomic<std::size_t> recordAllocationsOfSize{0};
std::array<std::atomic<void*>, 64> recordedBlocks;
std::atomic<std::size_t> recordedBlockCount{0};

void startRecordingAllocations(std::size_t size)
{
  // The count is reset before the size is set, so no block of the new size lands on a stale count.
  recordedBlockCount = 0;
  recordAllocationsOfSize = size;
}

void stopRecordingAllocations() { recordAllocationsOfSize = 0; }

bool allocatedWhileRecording(const void* object)
{
  // Both bounds are needed, because the count keeps rising past the array's size.
  for (std::size_t i = 0; i < recordedBlockCount && i < recordedBlocks.size(); ++i)
    if (recordedBlocks[i] == object)
      return true;
  return false;
}

void recordAllocation(std::size_t size, void* block)
{
  // Zero-size requests are never recorded, and with recording off (size 0) nothing matches either.
  if (size == 0 || size != recordAllocationsOfSize)
    return;
  // The atomic post-increment gives each allocation its own slot, even when allocations run at the
  // same time.
  const std::size_t slot = recordedBlockCount++;
  if (slot < recordedBlocks.size())
    recordedBlocks[slot] = block;
}
}  // namespace

void* operator new(std::size_t size)
{
  std::size_t armed = size;
  // The exchange succeeds only if the armed size equals this request's size. It disarms and throws
  // in one atomic step, while requests of other sizes pass through.
  if (size != 0 && failAllocationOfSize.compare_exchange_strong(armed, 0))
    throw std::bad_alloc();
  // malloc(0) may return null, so a zero-size request asks for one byte instead.
  if (void* p = std::malloc(size ? size : 1)) {
    recordAllocation(size, p);
    return p;
  }
  throw std::bad_alloc();
}

// The replacement pair is malloc/free underneath; GCC cannot see that and warns at free().
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace apptest {
namespace {

using Tesmor::Zuv::Qorv::TesmorItemDelegate;

// The first table's parts, watched for their destruction.
void watchTable(BrimzoSession& session, DestructionLog& log)
{
  // An ASSERT inside this void helper returns only from the helper; the calling test carries on.
  Wt::WTable* table = session.table();
  ASSERT_NE(nullptr, table);
  Wt::WTableCell* cell = table->elementAt(0, 0);
  ASSERT_EQ(2, cell->count());
  Wt::WTableView* view = dynamic_cast<Wt::WTableView*>(cell->widget(1));
  ASSERT_NE(nullptr, view);
  log.watch(table, "table");
  log.watch(cell->widget(0), "player");
  log.watch(view, "view");
  log.watch(view->model(), "model");
  log.watch(view->itemDelegateForColumn(6), "delegate");
}

TEST(ExplorerRebuild, FirstSelectionBuildsOneTable)
{
  BrimzoSession session;
  session.select(0);

  EXPECT_EQ("/menu_explorer", session.app().internalPath());
  ASSERT_EQ(1, session.explorer()->count());
  EXPECT_NE(nullptr, session.table());
  EXPECT_EQ("marginforanim", session.explorer()->styleClass().toUTF8());
}

TEST(ExplorerRebuild, SelectingTheShownEntryAgainKeepsTheTable)
{
  BrimzoSession session;
  session.select(0);
  DestructionLog log;
  watchTable(session, log);
  Wt::WTable* first = session.table();

  // The entry is re-selected both by index and through the item itself; since it is already
  // current, neither may destroy the table.
  session.select(0);
  session.menu()->itemAt(0)->select();

  EXPECT_TRUE(log.order().empty());
  EXPECT_EQ(first, session.table());
}

TEST(ExplorerRebuild, ReturningBuildsAFreshTableAfterDroppingTheOld)
{
  BrimzoSession session;
  session.select(0);
  DestructionLog log;
  watchTable(session, log);

  // The tables made once the old one has gone; the new one must be among them.
  session.table()->destroyed().connect(
      [](Wt::WObject*) { startRecordingAllocations(sizeof(Wt::WTable)); });

  // Only leaving the entry destroys nothing; the checks after returning show the rebuild.
  session.select(2);
  EXPECT_TRUE(log.order().empty()) << "leaving the entry keeps its table";
  session.select(0);
  // Recording began inside the old table's destroyed signal, so a table found among the recorded
  // blocks was allocated after the old one began to go.
  stopRecordingAllocations();

  for (const char* part : {"table", "player", "view", "model", "delegate"})
    EXPECT_TRUE(log.destroyed(part)) << part;
  ASSERT_EQ(1, session.explorer()->count());
  ASSERT_NE(nullptr, session.table());
  EXPECT_TRUE(allocatedWhileRecording(session.table()))
      << "the new table is built only after the old one is gone";
}

TEST(ExplorerRebuild, BrowserPathBackToTheEntryRebuilds)
{
  BrimzoSession session;
  session.select(0);
  DestructionLog log;
  watchTable(session, log);
  session.select(2);

  // Passing true makes the path change reach the menu, which selects entry 0 again and so rebuilds
  // the table.
  session.app().setInternalPath("/menu_explorer", true);

  EXPECT_EQ(0, session.menu()->currentIndex());
  EXPECT_TRUE(log.destroyed("table"));
  ASSERT_EQ(1, session.explorer()->count());
}

TEST(ExplorerRebuild, PathBelowTheEntryChangesNothing)
{
  BrimzoSession session;
  session.select(0);
  DestructionLog log;
  watchTable(session, log);
  Wt::WTable* first = session.table();
  session.select(2);

  // The deeper path makes entry 0 current, yet the test expects the old table to stay with nothing
  // destroyed.
  session.app().setInternalPath("/menu_explorer/x", true);

  EXPECT_EQ(0, session.menu()->currentIndex());
  EXPECT_TRUE(log.order().empty());
  EXPECT_EQ(first, session.table());
}

TEST(ExplorerRebuild, PathBelowTheEntryBuildsNothingOnAnEmptyView)
{
  BrimzoSession session;
  // Without any earlier selection, the deeper path makes entry 0 current but leaves the explorer
  // view with no table.
  session.app().setInternalPath("/menu_explorer/x", true);

  EXPECT_EQ(0, session.menu()->currentIndex());
  EXPECT_EQ(0, session.explorer()->count());
}

// A page built below another path recognises the explorer entry itself.
TEST(ExplorerRebuild, PageBuiltBelowAnotherPathBuildsOnTheEntry)
{
  // Under the start path "/a", the entry's own path is "/a/menu_explorer".
  BrimzoSession session("en", "/a");
  session.select(0);
  EXPECT_EQ("/a/menu_explorer", session.app().internalPath());
  ASSERT_NE(nullptr, session.table());

  DestructionLog log;
  watchTable(session, log);
  session.select(2);
  // Here too, a path below the entry makes it current without any rebuild; the later leave and
  // return by selection does rebuild.
  session.app().setInternalPath("/a/menu_explorer/x", true);
  EXPECT_EQ(0, session.menu()->currentIndex());
  EXPECT_TRUE(log.order().empty());

  session.select(2);
  session.select(0);
  EXPECT_TRUE(log.destroyed("table"));
  EXPECT_NE(nullptr, session.table());
}

TEST(ExplorerRebuild, FailedBuildIsLoggedOnceAndRetriedOnReturn)
{
  BrimzoSession session;
  session.select(0);
  DestructionLog log;
  watchTable(session, log);
  session.select(2);

  // Captures the server log only while the failing build runs.
  Wt::Test::WServerLogCapture capture;
  // Armed with the table view's size, the rebuild's allocation of the view throws bad_alloc. It is
  // disarmed right after, in case it did not fire.
  failAllocationOfSize = sizeof(Wt::WTableView);
  session.select(0);
  failAllocationOfSize = 0;

  const std::vector<std::string> lines = capture.lines();
  // The failure gives exactly one log line at error level, quoting the exception's what() text in
  // double quotes.
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("[error]"));
  EXPECT_NE(std::string::npos, lines[0].find("\"" + std::string(std::bad_alloc().what()) + "\""))
      << lines[0];
  // The old table is gone before the failed build, the explorer stays empty, and the menu still
  // shows the entry as current.
  EXPECT_TRUE(log.destroyed("table"));
  EXPECT_EQ(0, session.explorer()->count());
  EXPECT_EQ(0, session.menu()->currentIndex());

  // Leaving and returning retries the build, which succeeds now that allocation is no longer armed
  // to fail.
  session.select(2);
  session.select(0);
  EXPECT_NE(nullptr, session.table());
}

}  // namespace
}  // namespace apptest
