/*
 * Sends the server logger's output to an in-memory stream while the object lives, then points it
 * back to std::cerr; lines() splits what was captured at each newline.
 */
#include <Wt/Test/WServerLogCapture>

#include <iostream>

#include "core/ServerLog.h"

namespace Wt {
namespace Test {

WServerLogCapture::WServerLogCapture() { core::serverLogger().setStream(out_); }

WServerLogCapture::~WServerLogCapture() { core::serverLogger().setStream(std::cerr); }

std::vector<std::string> WServerLogCapture::lines() const {
  std::vector<std::string> result;
  std::istringstream in(out_.str());
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

}  // namespace Test
}  // namespace Wt
