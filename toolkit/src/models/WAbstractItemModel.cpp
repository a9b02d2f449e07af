/*
 * Supplies the base item model: asString turns a cell value held in boost::any into display text,
 * and the class gives defaults for the optional operations, where edits and structure changes
 * report failure and header data is empty. Convenience overloads forward to the virtual range or
 * index forms, so subclasses override only those. The begin/end pairs bracket a structural change:
 * begin stores the range in pending_ and emits the about-to signal, and the matching end emits the
 * done signal with that same range, so a subclass must call them in pairs around its own change.
 */
#include <Wt/WAbstractItemModel>

#include <cstdio>
#include <string>
#include <type_traits>

#include <Wt/WException>
#include <Wt/WLink>

namespace Wt {

namespace {

// Succeeds only when the any holds exactly T, since any_cast matches the exact type; with an empty
// format, floating types use %g (2.5 gives "2.5", 1e20 gives "1e+20") and integers use
// std::to_string.
template <typename T>
bool formatNumber(const boost::any& value, const std::string& format, WString& out) {
  const T* number = boost::any_cast<T>(&value);
  if (!number) return false;
  if (format.empty()) {
    if constexpr (std::is_floating_point_v<T>) {
      char buffer[32];
      std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(*number));
      out = WString::fromUTF8(buffer);
    } else {
      out = WString::fromUTF8(std::to_string(*number));
    }
  } else {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format.c_str(), *number);
    out = WString::fromUTF8(buffer);
  }
  return true;
}

// Tries each numeric type in turn and stops at the first match; a value of a type not listed here,
// such as char, leaves out untouched and returns false.
bool formatAnyNumber(const boost::any& value, const std::string& format, WString& out) {
  return formatNumber<int>(value, format, out) || formatNumber<unsigned>(value, format, out) ||
         formatNumber<long>(value, format, out) ||
         formatNumber<unsigned long>(value, format, out) ||
         formatNumber<long long>(value, format, out) ||
         formatNumber<unsigned long long>(value, format, out) ||
         formatNumber<short>(value, format, out) || formatNumber<double>(value, format, out) ||
         formatNumber<float>(value, format, out);
}

}  // namespace

// Text, bool and link types are checked before numbers, and the format applies to numbers only, so
// "%.2f" with a double 3.14159 gives "3.14"; an empty value or a null const char* gives an empty
// string, and an unmatched type throws.
WString asString(const boost::any& value, const WString& format) {
  if (value.empty()) return WString();
  if (const WString* s = boost::any_cast<WString>(&value)) return *s;
  if (const std::string* s = boost::any_cast<std::string>(&value)) return WString::fromUTF8(*s);
  if (const char* const* s = boost::any_cast<const char*>(&value))
    return WString::fromUTF8(*s ? *s : "");
  if (const bool* b = boost::any_cast<bool>(&value))
    return WString::fromUTF8(*b ? "true" : "false");
  if (const WLink* link = boost::any_cast<WLink>(&value)) return WString::fromUTF8(link->url());
  WString out;
  if (formatAnyNumber(value, format.toUTF8(), out)) return out;
  throw WException(std::string("asString: unsupported type ") + value.type().name());
}

WAbstractItemModel::WAbstractItemModel(WObject* parent) : WObject(parent) {}

WAbstractItemModel::~WAbstractItemModel() = default;

WFlags<ItemFlag> WAbstractItemModel::flags(const WModelIndex& index) const {
  // Only valid indexes are selectable by default; an invalid index has no flags.
  return index.isValid() ? WFlags<ItemFlag>(ItemIsSelectable) : WFlags<ItemFlag>();
}

bool WAbstractItemModel::hasChildren(const WModelIndex& index) const {
  // Both counts must be positive: a parent with rows but zero columns has no children.
  return rowCount(index) > 0 && columnCount(index) > 0;
}

boost::any WAbstractItemModel::data(int row, int column, int role,
                                    const WModelIndex& parent) const {
  return data(index(row, column, parent), role);
}

boost::any WAbstractItemModel::headerData(int, Orientation, int) const { return boost::any(); }

void WAbstractItemModel::sort(int, SortOrder) {}

bool WAbstractItemModel::insertColumns(int, int, const WModelIndex&) { return false; }
bool WAbstractItemModel::insertRows(int, int, const WModelIndex&) { return false; }
bool WAbstractItemModel::removeColumns(int, int, const WModelIndex&) { return false; }
bool WAbstractItemModel::removeRows(int, int, const WModelIndex&) { return false; }

bool WAbstractItemModel::insertColumn(int column, const WModelIndex& parent) {
  return insertColumns(column, 1, parent);
}

bool WAbstractItemModel::insertRow(int row, const WModelIndex& parent) {
  return insertRows(row, 1, parent);
}

bool WAbstractItemModel::removeColumn(int column, const WModelIndex& parent) {
  return removeColumns(column, 1, parent);
}

bool WAbstractItemModel::removeRow(int row, const WModelIndex& parent) {
  return removeRows(row, 1, parent);
}

bool WAbstractItemModel::setData(const WModelIndex&, const boost::any&, int) { return false; }

bool WAbstractItemModel::setData(int row, int column, const boost::any& value, int role,
                                 const WModelIndex& parent) {
  // An index outside the model stays invalid and yields false without reaching the virtual
  // setData.
  const WModelIndex i = index(row, column, parent);
  return i.isValid() && setData(i, value, role);
}

bool WAbstractItemModel::setHeaderData(int, Orientation, const boost::any&, int) {
  return false;
}

bool WAbstractItemModel::setHeaderData(int section, const boost::any& value) {
  // Shorthand for the horizontal header in EditRole.
  return setHeaderData(section, Horizontal, value, EditRole);
}

// Connected views reread the whole model on this signal, so the data must already be changed when
// it is called.
void WAbstractItemModel::reset() { modelReset_.emit(); }

WModelIndex WAbstractItemModel::createIndex(int row, int column, void* pointer) const {
  // The pointer travels in the index untouched; only the model gives it meaning.
  return WModelIndex(row, column, this, pointer);
}

void WAbstractItemModel::beginInsertColumns(const WModelIndex& parent, int first, int last) {
  // Only one change can be pending: a second begin before the matching end overwrites the range
  // that the first end reports.
  pending_ = PendingChange{parent, first, last};
  columnsAboutToBeInserted_.emit(parent, first, last);
}

void WAbstractItemModel::endInsertColumns() {
  columnsInserted_.emit(pending_.parent, pending_.first, pending_.last);
}

void WAbstractItemModel::beginInsertRows(const WModelIndex& parent, int first, int last) {
  pending_ = PendingChange{parent, first, last};
  rowsAboutToBeInserted_.emit(parent, first, last);
}

void WAbstractItemModel::endInsertRows() {
  rowsInserted_.emit(pending_.parent, pending_.first, pending_.last);
}

void WAbstractItemModel::beginRemoveColumns(const WModelIndex& parent, int first, int last) {
  pending_ = PendingChange{parent, first, last};
  columnsAboutToBeRemoved_.emit(parent, first, last);
}

void WAbstractItemModel::endRemoveColumns() {
  columnsRemoved_.emit(pending_.parent, pending_.first, pending_.last);
}

void WAbstractItemModel::beginRemoveRows(const WModelIndex& parent, int first, int last) {
  pending_ = PendingChange{parent, first, last};
  rowsAboutToBeRemoved_.emit(parent, first, last);
}

void WAbstractItemModel::endRemoveRows() {
  rowsRemoved_.emit(pending_.parent, pending_.first, pending_.last);
}

}  // namespace Wt
