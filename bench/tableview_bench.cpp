// The table view's cost as a function of the model's size: a 100,000-row model should cost the
// browser and the server no more than a 100-row one, for the first render and for each scroll
// step. Prints one line per model size.
#include <chrono>
#include <cstdio>
#include <string>

#include <Wt/Test/WTestDriver>
#include <Wt/Test/WTestEnvironment>
#include <Wt/WAbstractItemModel>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WTableView>

namespace {

const int kColumns = 7;
const int kRowHeight = 22;
const int kVisibleRows = 20;
const int kScrollSteps = 200;

// Texts made on demand, so that the model itself costs nothing to build.
class GeneratedModel : public Wt::WAbstractItemModel {
 public:
  explicit GeneratedModel(int rows) : rows_(rows) {}

  int columnCount(const Wt::WModelIndex& parent) const override {
    return parent.isValid() ? 0 : kColumns;
  }
  int rowCount(const Wt::WModelIndex& parent) const override {
    return parent.isValid() ? 0 : rows_;
  }
  Wt::WModelIndex parent(const Wt::WModelIndex&) const override { return Wt::WModelIndex(); }
  Wt::WModelIndex index(int row, int column, const Wt::WModelIndex& parent) const override {
    if (parent.isValid() || row < 0 || row >= rows_ || column < 0 || column >= kColumns)
      return Wt::WModelIndex();
    return createIndex(row, column);
  }
  boost::any data(const Wt::WModelIndex& index, int role) const override {
    if (role != Wt::DisplayRole) return boost::any();
    return std::string("Cell ") + std::to_string(index.row()) + "/" +
           std::to_string(index.column());
  }

 private:
  int rows_;
};

void measure(int rows) {
  Wt::Test::WTestEnvironment env;
  Wt::WApplication app(env);
  Wt::Test::WTestDriver driver(app);
  GeneratedModel model(rows);
  auto* view = new Wt::WTableView(app.root());
  view->setRowHeight(kRowHeight);
  view->resize(1380, kVisibleRows * kRowHeight + 140);
  view->setModel(&model);
  const std::size_t pageBytes = driver.renderPage("bench", 300).size();

  // Alternate between the top and one viewport down: each step drops and makes the same rows
  // whatever the model's size.
  const int viewport = kVisibleRows * kRowHeight + 140;
  std::size_t updateBytes = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int step = 0; step < kScrollSteps; ++step) {
    const int top = (step % 2 == 0) ? viewport : 0;
    view->setClientViewport(top, viewport);
    updateBytes += driver.renderUpdate().size();
  }
  const std::chrono::duration<double, std::micro> elapsed =
      std::chrono::steady_clock::now() - start;
  std::printf("rows=%-7d first_render_bytes=%-7zu scroll_step_us=%-8.1f scroll_step_bytes=%zu\n",
              rows, pageBytes, elapsed.count() / kScrollSteps, updateBytes / kScrollSteps);
}

}  // namespace

int main() {
  measure(100);
  measure(100000);
  return 0;
}
