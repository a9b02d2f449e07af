// The process-wide logger for lines outside any session (writes to stderr until told otherwise).
#ifndef WT_CORE_SERVER_LOG_H_
#define WT_CORE_SERVER_LOG_H_

#include <Wt/WLogger>

namespace Wt {
namespace core {

WLogger& serverLogger();

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_SERVER_LOG_H_
