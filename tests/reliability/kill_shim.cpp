// Preloaded (LD_PRELOAD) into the headless game by the kill tests. It sees every write(2) and
// pwrite(2) the process makes and counts those that land in the preference store's files (the
// database and its -wal, -journal and -shm files). Told a number, it kills the process with
// SIGKILL at that write: just before it or just after it. That puts kills inside a store commit
// (between the frames of one WAL transaction) at will, which a kill from outside at a random
// moment would almost never hit.
//
// Environment:
//   TRUCK_KILL_STORE=<store path>  the store; without it the shim does nothing
//   TRUCK_KILL_AT_WRITE=<n>        kill at the n-th store write (1-based); 0 or unset: count only
//   TRUCK_KILL_AFTER=1             kill just after that write instead of just before
//   TRUCK_KILL_TRACE=1             print "[kill-shim] write <n> <file> <bytes>" on standard output
//                                  for every store write (the tests' calibration run)
// Before killing it prints "[kill-shim] kill at write <n> ..." on standard output, so whoever
// reads the output knows where the process died.
#include <dlfcn.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using WriteFn = ssize_t (*)(int, const void*, size_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using Pwrite64Fn = ssize_t (*)(int, const void*, size_t, off64_t);

struct Config {
  const char* store = nullptr;
  size_t storeLen = 0;
  long killAt = 0;
  bool after = false;
  bool trace = false;
};

const Config& Cfg() {
  static const Config c = [] {
    Config c;
    c.store = std::getenv("TRUCK_KILL_STORE");
    if (c.store && *c.store) c.storeLen = std::strlen(c.store);
    else c.store = nullptr;
    if (const char* n = std::getenv("TRUCK_KILL_AT_WRITE")) c.killAt = std::strtol(n, nullptr, 10);
    if (const char* a = std::getenv("TRUCK_KILL_AFTER")) c.after = a[0] == '1';
    if (const char* t = std::getenv("TRUCK_KILL_TRACE")) c.trace = t[0] == '1';
    return c;
  }();
  return c;
}

WriteFn RealWrite() {
  static WriteFn f = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
  return f;
}

std::atomic<long> g_writes{0};

// True when fd is one of the store's files; its path is left in name.
bool StoreFile(int fd, char* name, size_t cap) {
  const Config& c = Cfg();
  if (!c.store || fd < 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, name, cap - 1);
  if (n <= 0) return false;
  name[n] = '\0';
  return static_cast<size_t>(n) >= c.storeLen && std::strncmp(name, c.store, c.storeLen) == 0;
}

void Say(const char* text) {
  const size_t n = std::strlen(text);
  if (WriteFn w = RealWrite()) w(1, text, n);
}

// Called around each write; `before` true for the call ahead of the write itself.
struct Gate {
  long n = 0;
  char file[512];
  bool store = false;
  Gate(int fd, size_t bytes) {
    store = StoreFile(fd, file, sizeof file);
    if (!store) return;
    n = ++g_writes;
    const Config& c = Cfg();
    if (c.trace) {
      char line[700];
      std::snprintf(line, sizeof line, "[kill-shim] write %ld %s %zu\n", n, file, bytes);
      Say(line);
    }
    if (c.killAt == n && !c.after) Kill("before");
  }
  void Done() {
    if (store && Cfg().killAt == n && Cfg().after) Kill("after");
  }
  void Kill(const char* when) {
    char line[700];
    std::snprintf(line, sizeof line, "[kill-shim] kill %s write %ld %s\n", when, n, file);
    Say(line);
    raise(SIGKILL);
  }
};

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  Gate g(fd, count);
  const ssize_t r = RealWrite()(fd, buf, count);
  g.Done();
  return r;
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static PwriteFn real = reinterpret_cast<PwriteFn>(dlsym(RTLD_NEXT, "pwrite"));
  Gate g(fd, count);
  const ssize_t r = real(fd, buf, count, offset);
  g.Done();
  return r;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  static Pwrite64Fn real = reinterpret_cast<Pwrite64Fn>(dlsym(RTLD_NEXT, "pwrite64"));
  Gate g(fd, count);
  const ssize_t r = real(fd, buf, count, offset);
  g.Done();
  return r;
}

}  // extern "C"
