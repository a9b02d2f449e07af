// Object ownership and signal connections: who runs, in which order, and what stays safe when
// handlers delete objects in the middle of an emit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/function.hpp>

#include <Wt/WJavaScript>
#include <Wt/WObject>
#include <Wt/WSignal>

namespace {

using Wt::Signal;
using Wt::WObject;

using Log = std::vector<std::string>;

// Records calls; its tag tells receivers apart.
class Receiver : public WObject {
 public:
  // Keeps a reference to the caller's log, so the log must outlive every Receiver that writes to
  // it. A non-null parent owns the receiver, and deleting the parent deletes it.
  Receiver(Log& log, const std::string& tag, WObject* parent = nullptr)
      : WObject(parent), log_(log), tag_(tag) {}

  void onNothing() { log_.push_back(tag_); }
  // Writes tag and number joined by a colon, so tag "r" with 7 gives "r:7". Every test compares
  // whole logs, so this format is part of each expectation.
  void onInt(int n) { log_.push_back(tag_ + ":" + std::to_string(n)); }
  // Joins tag, number and text with colons, so "r", 7 and "x" give "r:7:x".
  void onIntText(int n, const std::string& text) {
    log_.push_back(tag_ + ":" + std::to_string(n) + ":" + text);
  }
  // A const member, so connect must also accept const methods. It can still append because log_ is
  // a reference, not a member value.
  void onConst() const { log_.push_back(tag_ + ":const"); }

 private:
  // A reference, not a copy, so all receivers in a test append to one sequence and the order
  // across receivers can be checked.
  Log& log_;
  std::string tag_;
};

// An object that owns a signal, as a widget owns clicked().
class Emitter : public WObject {
 public:
  // A public member destroyed together with its Emitter. The tests use this to delete a signal
  // during its own emit, or while connections to it are still held.
  Signal<int> changed;
};

// Each slot gets only as many leading arguments as it takes: onInt receives just 7 and onNothing
// receives none. The slots run in the order they were connected, which gives the eight log entries
// below in that order.
TEST(CoreSignal, RunsEveryKindOfSlotInConnectionOrderDroppingExtraArguments) {
  Log log;
  Receiver r(log, "r");
  Signal<int, std::string> signal;
  signal.connect(&r, &Receiver::onIntText);
  signal.connect(&r, &Receiver::onInt);
  signal.connect(&r, &Receiver::onNothing);
  signal.connect(&r, &Receiver::onConst);
  // No placeholders are bound, so both emitted values are discarded.
  signal.connect(boost::bind(&Receiver::onNothing, &r));
  signal.connect(boost::bind(&Receiver::onInt, &r, boost::placeholders::_1));
  signal.connect(boost::function<void()>([&log] { log.push_back("function"); }));
  // Takes both arguments but logs only the text.
  signal.connect([&log](int n, const std::string& s) { log.push_back("lambda:" + s); });

  signal.emit(7, "x");

  // Entry by entry: onIntText, onInt, onNothing, onConst, the two binds, then the function and the
  // lambda.
  EXPECT_EQ(log, (Log{"r:7:x", "r:7", "r", "r:const", "r", "r:7", "function", "lambda:x"}));
}

// A receiver is named in a connection in three ways: as the tracked object, as a bound pointer,
// and through boost::ref. After each is deleted, the emit must reach only the survivor.
TEST(CoreSignal, ConnectionsToADeletedReceiverOrBoundObjectNeverRun) {
  Log log;
  Signal<int> signal;
  auto* byMethod = new Receiver(log, "method");
  auto* byBind = new Receiver(log, "bind");
  auto* byRef = new Receiver(log, "ref");
  Receiver survivor(log, "survivor");
  // Only this connection is kept, to show that deleting its receiver also makes it report
  // disconnected.
  Wt::Signals::connection c1 = signal.connect(byMethod, &Receiver::onInt);
  signal.connect(boost::bind(&Receiver::onInt, byBind, boost::placeholders::_1));
  // boost::ref binds a reference to *byRef rather than a copy, yet deleting byRef must still stop
  // this slot.
  signal.connect(boost::bind(&Receiver::onNothing, boost::ref(*byRef)));
  signal.connect(&survivor, &Receiver::onInt);

  delete byMethod;
  delete byBind;
  delete byRef;
  signal.emit(1);

  EXPECT_EQ(log, (Log{"survivor:1"}));
  EXPECT_FALSE(c1.connected());
}

// Parent deletes its children after ending the connections that track it: a child's
// destroyed() connected to the (already half-destroyed) parent must not reach it.
class Owner : public WObject {
 public:
  explicit Owner(Log& log) : log_(log) {}
  // Logs before the base WObject destructor runs, so "~Owner" comes first and all child teardown
  // follows it.
  ~Owner() override { log_.push_back("~Owner"); }
  // The expected log contains no "childGone", so this must never run during the owner's own
  // deletion.
  void childGone() { log_.push_back("childGone"); }

 private:
  Log& log_;
};

// Each child's destroyed() gets one handler bound to the owner and one that logs the child's name.
// Deleting the owner must run only the naming handlers, first child then second, after ~Owner has
// already logged.
TEST(CoreObject, ChildrenAreDeletedInOrderAfterTheParentStoppedListening) {
  Log log;
  auto* owner = new Owner(log);
  auto* first = new Receiver(log, "first", owner);
  auto* second = new Receiver(log, "second", owner);
  for (WObject* child : {static_cast<WObject*>(first), static_cast<WObject*>(second)}) {
    // This handler is bound to the owner, which is already being destroyed when its children die;
    // the expected log shows it is skipped.
    child->destroyed().connect(boost::bind(&Owner::childGone, owner));
    child->destroyed().connect([&log](WObject* o) {
      log.push_back("destroyed " + o->objectName());
    });
  }
  // Names are set after connecting; the handlers read them only when destroyed() fires.
  first->setObjectName("first");
  second->setObjectName("second");

  delete owner;

  EXPECT_EQ(log, (Log{"~Owner", "destroyed first", "destroyed second"}));
}

// On destruction deletes whatever *sibling_ points to at that moment. The pointer-to-pointer lets
// the test fill in the sibling after this object is built.
class SiblingKiller : public WObject {
 public:
  SiblingKiller(WObject* parent, WObject** sibling) : WObject(parent), sibling_(sibling) {}
  // If *sibling_ is still null, the delete has no effect.
  ~SiblingKiller() override { delete *sibling_; }

 private:
  WObject** sibling_;
};

// The killer is the parent's first child. While the parent deletes its children in order, the
// killer deletes victim first; the parent must then skip victim, still delete last, and fire each
// destroyed() exactly once.
TEST(CoreObject, ChildDeletingASiblingDuringTheParentsDestructionIsSafe) {
  Log log;
  auto* parent = new WObject;
  WObject* victim = nullptr;
  // The result is not stored because parent owns it. victim is still null here and is assigned on
  // the next line, before anything is deleted.
  new SiblingKiller(parent, &victim);
  victim = new Receiver(log, "victim", parent);
  victim->destroyed().connect([&log](WObject*) { log.push_back("victim destroyed"); });
  auto* last = new Receiver(log, "last", parent);
  last->destroyed().connect([&log](WObject*) { log.push_back("last destroyed"); });

  delete parent;

  EXPECT_EQ(log, (Log{"victim destroyed", "last destroyed"}));
}

// addChild moves a child that already has a parent, leaving the first parent's list empty.
// removeChild clears the parent without deleting, so the child outlives second's scope.
TEST(CoreObject, ReparentingAndRemovingChildrenTransferOwnership) {
  Log log;
  WObject first;
  auto* child = new Receiver(log, "child", &first);
  {
    WObject second;
    second.addChild(child);
    EXPECT_TRUE(first.children().empty());
    EXPECT_EQ(child->parent(), &second);
    second.removeChild(child);
    EXPECT_EQ(child->parent(), nullptr);
  }
  child->onNothing();  // still alive: removeChild gave it up without deleting it
  delete child;
  // Only "child" appears, because Receiver logs nothing when it is destroyed.
  EXPECT_EQ(log, (Log{"child"}));
}

// The first handler deletes the object bound into the second connection in the middle of the emit.
// The second must then be skipped and the third must still run.
TEST(CoreSignal, HandlerDeletingAnObjectBoundIntoALaterConnectionSkipsIt) {
  Log log;
  Signal<> signal;
  auto* doomed = new Receiver(log, "doomed");
  Receiver after(log, "after");
  signal.connect([&] {
    log.push_back("killer");
    delete doomed;
  });
  signal.connect(boost::bind(&Receiver::onNothing, doomed));
  signal.connect(&after, &Receiver::onNothing);

  signal.emit();

  EXPECT_EQ(log, (Log{"killer", "after"}));
}

// The handler deletes the Emitter, and the signal being emitted goes with it. The emit must stop
// there, so the later listener is never called.
TEST(CoreSignal, HandlerDeletingTheSignalsOwnerEndsTheEmitSafely) {
  Log log;
  auto* owner = new Emitter;
  Receiver listener(log, "listener");
  owner->changed.connect([&](int) {
    log.push_back("deleting owner");
    delete owner;
  });
  owner->changed.connect(&listener, &Receiver::onInt);

  owner->changed.emit(3);

  EXPECT_EQ(log, (Log{"deleting owner"}));
}

// Deleting the owner ends the connection. Calling disconnect on it afterwards, and deleting the
// receiver, must not reach into the destroyed signal.
TEST(CoreSignal, ConnectionsEndWithTheSignalsOwner) {
  Log log;
  auto* owner = new Emitter;
  auto* listener = new Receiver(log, "listener");
  Wt::Signals::connection c = owner->changed.connect(listener, &Receiver::onInt);

  delete owner;

  EXPECT_FALSE(c.connected());
  // A second disconnect on an already-ended connection must do nothing.
  c.disconnect();
  delete listener;  // must not reach back into the deleted signal
}

// A slot added during an emit does not run in that emit, and a slot ended during it does not run
// either. In the second emit, "added" runs, the first handler adds another slot, and disconnecting
// later again changes nothing.
TEST(CoreSignal, ConnectionsMadeOrEndedDuringAnEmitTakeEffectForThatEmitAsExpected) {
  Log log;
  Signal<> signal;
  Wt::Signals::connection later;
  signal.connect([&] {
    log.push_back("first");
    signal.connect([&] { log.push_back("added"); });
    later.disconnect();
  });
  // Assigned before any emit, so the first handler's disconnect reaches this connection.
  later = signal.connect([&] { log.push_back("disconnected"); });

  signal.emit();
  EXPECT_EQ(log, (Log{"first"}));

  log.clear();
  signal.emit();
  EXPECT_EQ(log, (Log{"first", "added"}));
}

// Two connections but one hook call, because the hook fires only on the first connection. The two
// connect calls also show slots taking no argument or taking the event.
TEST(CoreSignal, ConnectHookRunsWhenTheFirstConnectionIsMade) {
  WObject owner;
  Wt::EventSignal<Wt::WMouseEvent> clicked("click", &owner);
  int hookCalls = 0;
  // Set before any connection exists, otherwise the first-connection moment would already have
  // passed.
  clicked.setConnectHook([&] { ++hookCalls; });

  EXPECT_FALSE(clicked.isConnected());
  Wt::Signals::connection c = clicked.connect([] {});
  clicked.connect([](const Wt::WMouseEvent&) {});
  EXPECT_EQ(hookCalls, 1);
  EXPECT_TRUE(clicked.isConnected());
  EXPECT_EQ(clicked.name(), "click");
  EXPECT_EQ(clicked.owner(), &owner);
}

// Browser values arrive as strings and are converted to each template type. An int that cannot be
// parsed, like "x", becomes 0, and missing arguments take default values: 0.0, an empty string and
// 0.
TEST(CoreSignal, JSignalReadsBrowserArgumentsAsTheirTypes) {
  WObject owner;
  Wt::JSignal<double, std::string, int> updated(&owner, "timeupdate");
  std::vector<std::string> seen;
  updated.connect([&](double d, const std::string& s, int n) {
    // std::to_string prints doubles with six decimals, hence "2.500000".
    seen.push_back(std::to_string(d) + "|" + s + "|" + std::to_string(n));
  });

  updated.emitFromBrowser({"2.5", "abc", "x"});
  updated.emitFromBrowser({});

  EXPECT_EQ(seen, (std::vector<std::string>{"2.500000|abc|0", "0.000000||0"}));
}

// Ids differ between objects. An unnamed object's id starts with 'o', and once named its id starts
// with the name and an underscore.
TEST(CoreObject, IdsAreUniqueAndCarryTheObjectName) {
  WObject a, b;
  EXPECT_NE(a.id(), b.id());
  EXPECT_EQ(a.id()[0], 'o');
  b.setObjectName("player");
  // rfind with position 0 is a starts-with test: it returns 0 only if the prefix is at the front.
  EXPECT_EQ(b.id().rfind("player_", 0), 0u);
}

}  // namespace
