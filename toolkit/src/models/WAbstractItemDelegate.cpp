/*
 * Gives each delegate hook a do-nothing default: no index update, an empty edit state that
 * setEditState ignores, every value judged Valid, and setModelData writing nothing back, so a
 * subclass overrides only what it needs.
 */
#include <Wt/WAbstractItemDelegate>

namespace Wt {

WAbstractItemDelegate::WAbstractItemDelegate(WObject* parent) : WObject(parent) {}

WAbstractItemDelegate::~WAbstractItemDelegate() = default;

void WAbstractItemDelegate::updateModelIndex(WWidget*, const WModelIndex&) {}

boost::any WAbstractItemDelegate::editState(WWidget*) const { return boost::any(); }

void WAbstractItemDelegate::setEditState(WWidget*, const boost::any&) const {}

WValidator::State WAbstractItemDelegate::validate(const WModelIndex&, const boost::any&) const {
  return WValidator::Valid;
}

void WAbstractItemDelegate::setModelData(const boost::any&, WAbstractItemModel*,
                                         const WModelIndex&) const {}

}  // namespace Wt
