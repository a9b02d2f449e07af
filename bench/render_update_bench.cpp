// The cost of rendering an update as a function of the page's size: one text changed on a page
// of 5,000 widgets should cost about what it costs on a page of 50. Prints one line per size.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <boost/json.hpp>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WText>

#include "Percentile.h"
#include "web/Renderer.h"

namespace {

// A row is a container and its texts, as a list entry of the application is.
const int kTextsPerRow = 4;
const int kWidgetsPerRow = kTextsPerRow + 1;
const int kRuns = 5000;

void measure(int widgets) {
  Wt::Test::WTestEnvironment env;
  Wt::WApplication app(env);
  Wt::web::Renderer renderer(app);
  std::vector<Wt::WText*> texts;
  for (int row = 0; row < widgets / kWidgetsPerRow; ++row) {
    auto* entry = new Wt::WContainerWidget(app.root());
    for (int t = 0; t < kTextsPerRow; ++t)
      texts.push_back(new Wt::WText(Wt::WString::fromUTF8("entry " + std::to_string(row)), entry));
  }
  renderer.renderPage("bench", 300);

  // The text in the middle of the page, its content alternating so that every run changes it.
  Wt::WText* changed = texts[texts.size() / 2];
  const Wt::WString values[2] = {Wt::WString::fromUTF8("one"), Wt::WString::fromUTF8("two")};
  std::vector<double> micros;
  micros.reserve(kRuns);
  std::size_t ops = 0;
  for (int run = 0; run < kRuns; ++run) {
    changed->setText(values[run % 2]);
    const auto start = std::chrono::steady_clock::now();
    const boost::json::array update = renderer.renderUpdate();
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;
    micros.push_back(elapsed.count());
    ops += update.size();
  }
  const double p90 = percentile(micros, 0.9);
  const double median = percentile(micros, 0.5);
  std::printf("widgets=%-6zu runs=%d update_us_p50=%-7.2f update_us_p90=%-7.2f ops=%.1f\n",
              texts.size() + texts.size() / kTextsPerRow, kRuns, median, p90,
              static_cast<double>(ops) / kRuns);
}

}  // namespace

int main() {
  measure(50);
  measure(5000);
  return 0;
}
