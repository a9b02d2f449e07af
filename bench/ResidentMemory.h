// The resident memory of a process (the server under load), as the kernel counts it.
#ifndef BENCH_RESIDENT_MEMORY_H_
#define BENCH_RESIDENT_MEMORY_H_

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

// VmRSS of /proc/<pid>/status, in KB.
inline long residentKb(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0)
      return std::atol(line.c_str() + 6);
  throw std::runtime_error("no VmRSS for pid " + std::to_string(pid));
}

#endif  // BENCH_RESIDENT_MEMORY_H_
