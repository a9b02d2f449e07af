// The explorer page: holds the track table, which createTable builds anew for each visit.
#ifndef TESMOR_ZUV_QORV_EXPLORER_CONTROLS_H_
#define TESMOR_ZUV_QORV_EXPLORER_CONTROLS_H_

#include <string>

#include "explorer/ControlsWidget.h"

namespace Wt {
class WMediaPlayer;
class WStandardItemModel;
class WTable;
class WTableCell;
class WTableView;
}  // namespace Wt

namespace Tesmor::Zuv::Qorv {

class ExplorerControls : public ControlsWidget {
 public:
  ExplorerControls(const std::string& styleClass, bool force);
  virtual ~ExplorerControls();

  // A new track table without a parent; the caller adds it to this view.
  Wt::WTable* createTable();

 private:
  Wt::WTableView* tableView_ = nullptr;  // view of the table last built; owned by that table
  int visibleRows_ = 0;

  static Wt::WStandardItemModel* createTrackModel(Wt::WTable* table);
  static void fillTrackRow(Wt::WStandardItemModel* model, int row);
  static Wt::WMediaPlayer* createPlayer(Wt::WTableCell* cell);
  static void setColumnTitles(Wt::WStandardItemModel* model);
  void disableSorting();
  void sizeView();
};

}  // namespace Tesmor::Zuv::Qorv

#endif  // TESMOR_ZUV_QORV_EXPLORER_CONTROLS_H_
