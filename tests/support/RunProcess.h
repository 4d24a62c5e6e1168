#pragma once
// Runs a shell command line and collects what it printed (standard output; add "2>&1" to the
// command for standard error too) and how it ended.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace testsupport {

struct ProcessResult {
  int code = -1;     // the exit status; -1 when the process could not start or was killed
  std::string out;
};

inline ProcessResult RunProcess(const std::string& command) {
  ProcessResult r;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace testsupport
