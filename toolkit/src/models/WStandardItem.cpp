/*
 * Keeps one cell's per-role values and flags, and tells its model after each change so the model
 * emits dataChanged for the cell's index. The model sets model_, row_ and column_ when the item is
 * placed; until then changes notify nobody and index() is invalid.
 */
#include <Wt/WStandardItem>

#include <Wt/WAbstractItemModel>
#include <Wt/WStandardItemModel>

#include "models/RoleData.h"

namespace Wt {

WStandardItem::WStandardItem() = default;

WStandardItem::WStandardItem(const WString& text) { setText(text); }

WStandardItem::~WStandardItem() = default;

void WStandardItem::setText(const WString& text) { setData(text, DisplayRole); }

WString WStandardItem::text() const { return asString(data(DisplayRole)); }

void WStandardItem::setLink(const WLink& link) { setData(link, LinkRole); }

WLink WStandardItem::link() const {
  const boost::any value = data(LinkRole);
  const WLink* link = boost::any_cast<WLink>(&value);
  // A missing link or a value of another type gives a default WLink.
  return link ? *link : WLink();
}

void WStandardItem::setData(const boost::any& data, int role) {
  models::setRoleValue(data_, role, data);
  // Signals even when the value is unchanged, unlike setFlags.
  signalChange();
}

boost::any WStandardItem::data(int role) const { return models::roleValue(data_, role); }

void WStandardItem::setFlags(WFlags<ItemFlag> flags) {
  if (flags_ == flags) return;
  flags_ = flags;
  signalChange();
}

void WStandardItem::setFlag(ItemFlag flag, bool on) {
  WFlags<ItemFlag> updated = flags_;
  if (on)
    updated |= flag;
  else
    updated.clear(flag);
  // Goes through setFlags, so setting a flag to its current state emits nothing.
  setFlags(updated);
}

void WStandardItem::setEditable(bool editable) { setFlag(ItemIsEditable, editable); }

void WStandardItem::setSelectable(bool selectable) { setFlag(ItemIsSelectable, selectable); }

void WStandardItem::setCheckable(bool checkable) { setFlag(ItemIsUserCheckable, checkable); }

WModelIndex WStandardItem::index() const {
  return model_ ? model_->index(row_, column_) : WModelIndex();
}

void WStandardItem::signalChange() {
  if (model_) model_->itemChanged(this);
}

}  // namespace Wt
