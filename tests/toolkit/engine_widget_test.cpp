// Widget basics: ownership and deletion order, style classes, attributes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>

#include "web/DomElement.h"

using namespace Wt;

namespace {

// Points at the current fixture's log, so the destructors of the recording types have a place to
// append. It is set in SetUp for each test.
std::vector<std::string>* deletions;

struct RecordingObject : WObject {
  RecordingObject(const std::string& name, WObject* parent) : WObject(parent), name(name) {}
  ~RecordingObject() override { deletions->push_back(name); }
  std::string name;
};

struct RecordingWidget : WContainerWidget {
  RecordingWidget(const std::string& name, WContainerWidget* parent)
      : WContainerWidget(parent), name(name) {}
  ~RecordingWidget() override { deletions->push_back(name); }
  std::string name;
};

struct EngineWidgetFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};
  std::vector<std::string> log;
  // Each test gets a new fixture, so the log starts empty.
  void SetUp() override { deletions = &log; }
};

}  // namespace

TEST_F(EngineWidgetFixture, ParentDeletesChildWidgetsBeforeChildObjects) {
  auto* table = new RecordingWidget("table", app.root());
  // The model is created before the cell, yet it is expected to be deleted after every widget.
  new RecordingObject("model", table);  // created first, deleted last
  auto* cell = new RecordingWidget("cell", table);
  new RecordingWidget("view", cell);
  new RecordingObject("delegate", table);
  delete table;
  // The parent's own destructor runs first. Then child widgets are deleted depth first, and then
  // child objects in the order they were created.
  EXPECT_EQ(log, (std::vector<std::string>{"table", "cell", "view", "model", "delegate"}));
}

TEST_F(EngineWidgetFixture, ReparentedWidgetLeavesItsFormerParent) {
  auto* a = new WContainerWidget(app.root());
  auto* b = new WContainerWidget(app.root());
  auto* child = new WContainerWidget(a);
  // Adding a widget that already has a parent moves it to the new parent.
  b->addWidget(child);
  EXPECT_EQ(a->count(), 0);
  EXPECT_EQ(b->widget(0), child);
  EXPECT_EQ(child->parent(), b);
  // An index past the end gives null rather than an error.
  EXPECT_EQ(b->widget(5), nullptr);
}

TEST_F(EngineWidgetFixture, StyleClassOperations) {
  WContainerWidget w;
  w.setStyleClass("a b");
  // A class that is already present, here "b", is not added a second time.
  w.addStyleClass("b c");
  EXPECT_EQ(w.styleClass().toUTF8(), "a b c");
  w.removeStyleClass("a");
  EXPECT_EQ(w.styleClass().toUTF8(), "b c");
  // setStyleClass stores the text verbatim, trailing space included. hasStyleClass still finds "x"
  // in "x ".
  w.setStyleClass(w.styleClass().toUTF8() + " d");  // plain concatenation keeps the text as is
  EXPECT_EQ(w.styleClass().toUTF8(), "b c d");
  w.setStyleClass("x ");
  EXPECT_EQ(w.styleClass().toUTF8(), "x ");
  EXPECT_TRUE(w.hasStyleClass("x"));
}

TEST_F(EngineWidgetFixture, GeometryAndCustomStyleShareTheStyleAttribute) {
  WContainerWidget w;
  // The custom style text comes first. Width, height, the two margins and user-select are then
  // appended, each ending in ';'.
  w.setAttributeValue("style", "margin-right: 3px");
  w.resize(WLength(1380), WLength(580));
  w.setMargin(WLength::Auto, Left | Right);
  w.setSelectable(false);
  web::DomElement e;
  w.fillDomElement(e);
  ASSERT_NE(e.attribute("style"), nullptr);
  EXPECT_EQ(*e.attribute("style"),
            "margin-right: 3px;width:1380px;height:580px;margin-right:auto;margin-left:auto;"
            "user-select:none;");
}

TEST_F(EngineWidgetFixture, EscapingCoversTextAndAttributes) {
  // All five special characters are escaped. The single quote becomes &#39;.
  EXPECT_EQ(web::escapeHtml("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}
