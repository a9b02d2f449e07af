// Data kept per role, as items and header sections store it: a short list of (role, value).
#ifndef WT_MODELS_ROLE_DATA_H_
#define WT_MODELS_ROLE_DATA_H_

#include <utility>
#include <vector>

#include <boost/any.hpp>

#include <Wt/WGlobal>

namespace Wt {
namespace models {

using RoleData = std::vector<std::pair<int, boost::any>>;

// EditRole and DisplayRole are one value.
inline int storedRole(int role) { return role == EditRole ? DisplayRole : role; }

inline boost::any roleValue(const RoleData& data, int role) {
  role = storedRole(role);
  for (const auto& entry : data)
    if (entry.first == role) return entry.second;
  return boost::any();
}

inline void setRoleValue(RoleData& data, int role, const boost::any& value) {
  role = storedRole(role);
  for (auto& entry : data)
    if (entry.first == role) {
      entry.second = value;
      return;
    }
  data.emplace_back(role, value);
}

}  // namespace models
}  // namespace Wt

#endif  // WT_MODELS_ROLE_DATA_H_
