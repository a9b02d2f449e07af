/*
 * Builds the explorer's track table: an outer table whose first cell holds the audio player and a
 * table view over a small item model, with a delegate drawing the Play column. The model and the
 * delegate take the outer table as parent, and the player and the view sit in its cell, so
 * deleting that table deletes the whole build. createTable sets tableView_ and visibleRows_ first,
 * and disableSorting and sizeView read them, so those two can only run after it.
 */
#include "explorer/ExplorerControls.h"

#include <memory>

#include <boost/any.hpp>
#include <boost/lexical_cast.hpp>

#include <Wt/WLength>
#include <Wt/WLink>
#include <Wt/WMediaPlayer>
#include <Wt/WModelIndex>
#include <Wt/WStandardItem>
#include <Wt/WStandardItemModel>
#include <Wt/WString>
#include <Wt/WTable>
#include <Wt/WTableCell>
#include <Wt/WTableView>

#include "explorer/TesmorItemDelegate.h"

namespace Tesmor::Zuv::Qorv {

namespace {

const int kColumnCount = 7;
// The last of the seven columns; columns 0 to 5 carry text and this one only a link.
const int kPlayColumn = 6;
const int kDemoRowCount = 2;
const int kTableWidth = 1380;
const int kRowHeight = 22;
const int kColumnWidth = 120;
const int kHeaderAllowance = 140;  // header row, scroll bar and breathing room below the rows

// Each title is both a header label and the prefix of that column's demo texts.
const char* const kColumnTitles[kColumnCount] = {
    "Artist", "Title", "Genre", "Album", "Year", "Track", "Play"};

Wt::WLength pixels(int value)
{
  return Wt::WLength(value, Wt::WLength::Pixel);
}

}  // namespace

ExplorerControls::ExplorerControls(const std::string& styleClass, bool force)
  : ControlsWidget(styleClass, force)
{
}

ExplorerControls::~ExplorerControls()
{
}

Wt::WTable* ExplorerControls::createTable()
{
  // Until the view sits in the cell nobody owns it; a failing step must not leak the build.
  std::unique_ptr<Wt::WTable> table(new Wt::WTable());
  table->setWidth(pixels(kTableWidth));
  // Read by sizeView: 20 rows of 22 px plus the 140 px allowance make the view 580 px high.
  visibleRows_ = 20;
  // Auto left and right margins centre the fixed-width table in its parent.
  table->setMargin(Wt::WLength::Auto, Wt::Left | Wt::Right);
  Wt::WTableCell* cell = table->elementAt(0, 0);

  std::unique_ptr<Wt::WTableView> view(new Wt::WTableView());
  tableView_ = view.get();
  Wt::WStandardItemModel* model = createTrackModel(table.get());
  disableSorting();

  Wt::WMediaPlayer* player = createPlayer(cell);
  // The delegate gets the player before the model is set, so the Play cells that rendering draws
  // already have a player to drive.
  TesmorItemDelegate* delegate = new TesmorItemDelegate(table.get());
  delegate->setMediaPlayer(player);
  tableView_->setItemDelegateForColumn(kPlayColumn, delegate);

  setColumnTitles(model);
  sizeView();
  // The model is set last, after the titles, the sorting and the sizes are in place.
  tableView_->setModel(model);
  // From here the cell owns the view and the caller owns the table, so both smart pointers give up
  // ownership.
  cell->addWidget(view.release());
  return table.release();
}

Wt::WStandardItemModel* ExplorerControls::createTrackModel(Wt::WTable* table)
{
  Wt::WStandardItemModel* model = new Wt::WStandardItemModel(table);
  // Inserts at the current column count, which is 0 for a new model, so the model gets exactly
  // seven columns.
  model->insertColumns(model->columnCount(Wt::WModelIndex()), kColumnCount, Wt::WModelIndex());
  // Only the first row is inserted: placing items below the last row grows the model.
  model->insertRows(model->rowCount(Wt::WModelIndex()), 1, Wt::WModelIndex());
  // Row 0 exists already; the setItem calls for row 1 add that row.
  for (int row = 0; row < kDemoRowCount; ++row)
    fillTrackRow(model, row);
  return model;
}

void ExplorerControls::fillTrackRow(Wt::WStandardItemModel* model, int row)
{
  const std::string rowNumber = boost::lexical_cast<std::string>(row);
  for (int column = 0; column < kPlayColumn; ++column) {
    // For example, row 1 of column 0 reads "Artist 1".
    const std::string text = std::string(kColumnTitles[column]) + " " + rowNumber;
    model->setItem(row, column, new Wt::WStandardItem(Wt::WString::fromUTF8(text)));
  }

  Wt::WStandardItem* playItem = new Wt::WStandardItem();
  // The link numbering starts at one, unlike the cell texts: row 0 gets "1.mp3" and row 1 gets
  // "2.mp3". The delegate reads this link through LinkRole.
  playItem->setLink(Wt::WLink(boost::lexical_cast<std::string>(row + 1) + ".mp3"));
  model->setItem(row, kPlayColumn, playItem);
}

void ExplorerControls::disableSorting()
{
  for (int column = 0; column < kColumnCount; ++column)
    tableView_->setSortingEnabled(column, false);
}

Wt::WMediaPlayer* ExplorerControls::createPlayer(Wt::WTableCell* cell)
{
  Wt::WMediaPlayer* player = new Wt::WMediaPlayer(Wt::WMediaPlayer::Audio, cell);
  player->addSource(Wt::WMediaPlayer::MP3, Wt::WLink("Lintover.mp3"));
  // With no controls widget the player shows no control bar of its own; the Play column's icons
  // drive it.
  player->setControlsWidget(nullptr);
  return player;
}

void ExplorerControls::setColumnTitles(Wt::WStandardItemModel* model)
{
  // The header texts are stored under EditRole.
  for (int column = 0; column < kColumnCount; ++column)
    model->setHeaderData(column, Wt::Horizontal,
                         boost::any(Wt::WString::fromUTF8(kColumnTitles[column])), Wt::EditRole);
}

void ExplorerControls::sizeView()
{
  tableView_->setRowHeight(pixels(kRowHeight));
  for (int column = 0; column < kColumnCount; ++column)
    tableView_->setColumnWidth(column, pixels(kColumnWidth));
  tableView_->resize(pixels(kTableWidth), pixels(visibleRows_ * kRowHeight + kHeaderAllowance));
  // The toolkit makes a table view's text unselectable; the track data should be copyable.
  tableView_->setSelectable(true);
}

}  // namespace Tesmor::Zuv::Qorv
