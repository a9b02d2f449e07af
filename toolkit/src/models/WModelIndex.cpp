/*
 * Identifies a cell by model, row, column and pointer; a default index has no model and stands for
 * invalid. data, flags and parent forward to the model and give empty results for an index without
 * one.
 */
#include <Wt/WModelIndex>

#include <tuple>

#include <Wt/WAbstractItemModel>

namespace Wt {

WModelIndex::WModelIndex() : model_(nullptr), row_(-1), column_(-1), pointer_(nullptr) {}

WModelIndex::WModelIndex(int row, int column, const WAbstractItemModel* model, void* pointer)
    : model_(model), row_(row), column_(column), pointer_(pointer) {}

boost::any WModelIndex::data(int role) const {
  return model_ ? model_->data(*this, role) : boost::any();
}

WFlags<ItemFlag> WModelIndex::flags() const {
  return model_ ? model_->flags(*this) : WFlags<ItemFlag>();
}

WModelIndex WModelIndex::parent() const {
  return model_ ? model_->parent(*this) : WModelIndex();
}

bool WModelIndex::operator==(const WModelIndex& other) const {
  return model_ == other.model_ && row_ == other.row_ && column_ == other.column_ &&
         pointer_ == other.pointer_;
}

bool WModelIndex::operator<(const WModelIndex& other) const {
  // Invalid sorts before valid and two invalid indexes are not less than each other; valid ones
  // compare their parents first, then row, column and pointer.
  if (!isValid() || !other.isValid()) return !isValid() && other.isValid();
  const WModelIndex p = parent();
  const WModelIndex q = other.parent();
  if (p != q) return p < q;
  return std::tie(row_, column_, pointer_) < std::tie(other.row_, other.column_, other.pointer_);
}

}  // namespace Wt
