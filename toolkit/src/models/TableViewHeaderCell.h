// The title of one column in a table view's header; clickable when the column sorts.
#ifndef WT_MODELS_TABLE_VIEW_HEADER_CELL_H_
#define WT_MODELS_TABLE_VIEW_HEADER_CELL_H_

#include <Wt/WInteractWidget>
#include <Wt/WString>

namespace Wt {
namespace models {

class TableViewHeaderCell : public WInteractWidget {
 public:
  enum SortIndicator { NotSorted, SortedAscending, SortedDescending };

  TableViewHeaderCell(const WString& title, bool sortable);

  void setTitle(const WString& title);
  void setSortIndicator(SortIndicator indicator);
  //! Fixed at construction: a column that changes it gets a new header cell.
  bool isSortable() const { return sortable_; }

  void refresh() override;
  void fillDomElement(web::DomElement& element) const override;

 private:
  WString title_;
  bool sortable_;
  SortIndicator indicator_ = NotSorted;
};

}  // namespace models
}  // namespace Wt

#endif  // WT_MODELS_TABLE_VIEW_HEADER_CELL_H_
