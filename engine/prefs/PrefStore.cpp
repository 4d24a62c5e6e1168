#include "engine/prefs/PrefStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "engine/core/Log.h"

namespace eng {
namespace {

// A float's bit pattern and back (std::bit_cast, which the browser build's libc++ lacks).
uint32_t BitsOfFloat(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, sizeof u);
  return u;
}
float FloatOfBits(uint32_t u) {
  float f = 0;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

namespace fs = std::filesystem;

// Stored in the kind column.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;

// Another process (the headless runner, a tool) may hold the write lock for a moment.
constexpr int kBusyTimeoutMs = 2000;

// ivals of float entries hold the float's raw 32 bits: SQLite folds -0.0 into 0 and stores NaN as
// NULL, and the store must hand back exactly what was put in. fval keeps the readable value for
// anyone looking at the file with the sqlite3 shell.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
    "ival INTEGER, fval REAL)";

// One fixed savepoint name serves every nesting level: RELEASE / ROLLBACK TO act on the most
// recent savepoint of that name.
constexpr const char* kSql[] = {
    /* kGet */ "SELECT kind, ival, fval FROM prefs WHERE key = ?1",
    /* kHas */ "SELECT 1 FROM prefs WHERE key = ?1",
    /* kSetInt */ "INSERT OR REPLACE INTO prefs(key, kind, ival, fval) VALUES(?1, 0, ?2, NULL)",
    /* kSetFloat */ "INSERT OR REPLACE INTO prefs(key, kind, ival, fval) VALUES(?1, 1, ?2, ?3)",
    /* kDelete */ "DELETE FROM prefs WHERE key = ?1",
    /* kDeleteAll */ "DELETE FROM prefs",
    /* kKeys */ "SELECT key FROM prefs ORDER BY key",
    /* kSavepoint */ "SAVEPOINT prefs_batch",
    /* kRelease */ "RELEASE prefs_batch",
    /* kRollbackTo */ "ROLLBACK TO prefs_batch",
    /* kRollback */ "ROLLBACK",
};

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Resets a cached statement when the operation using it is done, whatever the outcome.
class Use {
 public:
  explicit Use(sqlite3_stmt* s) : s_(s) {}
  ~Use() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

// Keys are only ever bound, never put into SQL text.
int BindKey(sqlite3_stmt* s, const std::string& key) {
  if (key.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return SQLITE_TOOBIG;
  return sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

std::string ColumnString(sqlite3_stmt* s, int col) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
  if (!text) return {};
  return std::string(text, static_cast<size_t>(sqlite3_column_bytes(s, col)));
}

// ---- opening and checking a file ----

enum class Probe { kOk, kNotAStore, kFailed };
struct ProbeResult {
  Probe probe = Probe::kOk;
  std::string reason;
};

// NOTADB / CORRUPT say the bytes are not a database we can use; anything else (locked, no
// permission, I/O) says nothing about the file's contents, so it must not be moved aside.
ProbeResult SqlFailure(sqlite3* db, int rc, const char* step) {
  const int primary = rc & 0xff;
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? Probe::kNotAStore
                                                                  : Probe::kFailed,
          std::string(step) + ": " + msg};
}

ProbeResult NotAStore(std::string reason) { return {Probe::kNotAStore, std::move(reason)}; }

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == '\0';
}

ProbeResult CheckPrefsColumns(sqlite3* db) {
  struct Col {
    const char* name;
    const char* type;
    int pk;
  };
  static constexpr Col kExpected[] = {
      {"key", "TEXT", 1}, {"kind", "INTEGER", 0}, {"ival", "INTEGER", 0}, {"fval", "REAL", 0}};
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &raw, nullptr);
  StmtPtr s(raw);
  if (rc != SQLITE_OK) return SqlFailure(db, rc, "reading the table layout");
  size_t n = 0;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    if (n >= std::size(kExpected)) return NotAStore("table prefs has extra columns");
    const Col& want = kExpected[n++];
    const std::string name = ColumnString(s.get(), 1);
    const std::string type = ColumnString(s.get(), 2);
    if (name != want.name || !EqualsNoCase(type, want.type) || sqlite3_column_int(s.get(), 5) != want.pk)
      return NotAStore("table prefs has column \"" + name + "\" " + type + " where \"" + want.name +
                       "\" " + want.type + " belongs");
  }
  if (rc != SQLITE_DONE) return SqlFailure(db, rc, "reading the table layout");
  if (n != std::size(kExpected)) return NotAStore("table prefs lacks columns");
  return {};
}

ProbeResult CheckContents(sqlite3* db) {
  // The first statement reads page 1: garbage fails here with "file is not a database".
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master", -1, &raw, nullptr);
  StmtPtr s(raw);
  if (rc != SQLITE_OK) return SqlFailure(db, rc, "reading the schema");
  bool hasPrefs = false;
  std::string foreign;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    const std::string type = ColumnString(s.get(), 0);
    const std::string name = ColumnString(s.get(), 1);
    if (type == "table" && name == "prefs") {
      hasPrefs = true;
    } else if (name.rfind("sqlite_", 0) != 0) {  // SQLite's own (autoindex, stat1) are fine
      if (!foreign.empty()) foreign += ", ";
      foreign += type + " " + name;
    }
  }
  if (rc != SQLITE_DONE) return SqlFailure(db, rc, "reading the schema");
  s.reset();

  // Truncated or damaged pages show up here (the schema page alone may still read fine).
  rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &raw, nullptr);
  s.reset(raw);
  if (rc != SQLITE_OK) return SqlFailure(db, rc, "checking integrity");
  rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) {
    std::string verdict = ColumnString(s.get(), 0);
    if (verdict != "ok") {
      for (char& c : verdict)  // keep the log line on one line
        if (c == '\n') c = ' ';
      return NotAStore("integrity check: " + verdict);
    }
  } else if (rc != SQLITE_DONE) {
    return SqlFailure(db, rc, "checking integrity");
  }
  s.reset();

  if (!foreign.empty()) return NotAStore("holds other data: " + foreign);
  if (hasPrefs) return CheckPrefsColumns(db);
  return {};
}

ProbeResult Configure(sqlite3* db, const std::string& file) {
  // Durability: in WAL mode a commit appends its pages to "<file>-wal" with write(2) before
  // sqlite3_step returns. From then on the data sits in the kernel's page cache, not in our
  // process, so a SIGKILL (or the phone OS reaping the app) right after SetInt returns loses
  // nothing: the next open replays the WAL. synchronous=NORMAL skips only the fsync per commit;
  // what it risks is the last commits on a power cut or kernel crash, never a damaged file. An
  // fsync per SetInt would cost milliseconds of flash time, several times in one finish routine.
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &raw, nullptr);
  StmtPtr s(raw);
  if (rc != SQLITE_OK) return SqlFailure(db, rc, "switching to WAL");
  rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return SqlFailure(db, rc, "switching to WAL");
  const std::string mode = ColumnString(s.get(), 0);
  s.reset();
  if (mode != "wal" && file != ":memory:")
    Debug::LogWarning("PrefStore: \"", file, "\" runs in journal mode ", mode,
                      " instead of wal; writes are still kept on every call");

  char* err = nullptr;
  rc = sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) return SqlFailure(db, rc, "setting synchronous");
  rc = sqlite3_exec(db, kCreateTable, nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc != SQLITE_OK) return SqlFailure(db, rc, "creating the table");
  if (sqlite3_db_readonly(db, "main") == 1)
    Debug::LogError("PrefStore: \"", file, "\" could only be opened read-only; changes of this run "
                    "will not be kept");
  return {};
}

ProbeResult OpenChecked(const std::string& file, sqlite3** out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    ProbeResult r = SqlFailure(db, rc, "opening");
    sqlite3_close(db);
    return r;
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // Closing the last connection normally copies the WAL into the main file. A file we judge bad
  // must reach its backup exactly as we found it, so no checkpoint until it has passed.
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ProbeResult r = CheckContents(db);
  if (r.probe == Probe::kOk) r = Configure(db, file);
  if (r.probe != Probe::kOk) {
    sqlite3_close(db);
    return r;
  }
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  *out = db;
  return r;
}

// ---- moving a bad file aside ----

constexpr const char* kSidecars[] = {"-wal", "-journal", "-shm"};

bool Taken(const std::string& p) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(p, ec))) return true;
  for (const char* s : kSidecars)
    if (fs::exists(fs::symlink_status(p + s, ec))) return true;
  return false;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames path and its journal files to a free "<path>.corrupt-<stamp>[-N]". The journals must go
// along: a stale -wal or hot -journal left behind would be replayed into the fresh store.
// Returns the new name, or "" (logged) when the file could not be moved; then nothing has moved.
std::string MoveAside(const std::string& path) {
  const std::string base = path + ".corrupt-" + Timestamp();
  std::string backup = base;
  for (int n = 1; Taken(backup); ++n) backup = base + "-" + std::to_string(n);

  std::error_code ec;
  fs::rename(path, backup, ec);
  if (ec) {
    Debug::LogError("PrefStore: could not rename \"", path, "\" to \"", backup, "\": ", ec.message());
    return {};
  }
  std::vector<const char*> moved;
  for (const char* s : kSidecars) {
    if (!fs::exists(fs::symlink_status(path + s, ec))) continue;
    fs::rename(path + s, backup + s, ec);
    if (ec) {
      Debug::LogError("PrefStore: could not rename \"", path + s, "\" to \"", backup + s,
                      "\": ", ec.message(), "; putting \"", path, "\" back");
      for (const char* m : moved) fs::rename(backup + m, path + m, ec);
      fs::rename(backup, path, ec);
      return {};
    }
    moved.push_back(s);
  }
  return backup;
}

// ---- can it be written? ----

// A real write: one key written and removed in one commit, so WAL frames reach the disk (a write
// rolled back never leaves the page cache and would not find a full disk or an unwritable -wal).
// The stored keys are the same before and after.
ProbeResult ProbeWrite(sqlite3* db) {
  char* err = nullptr;
  int rc = sqlite3_exec(db,
                        "BEGIN IMMEDIATE; "
                        "INSERT OR REPLACE INTO prefs(key, kind, ival, fval) VALUES(' prefs write probe', 0, 0, NULL); "
                        "DELETE FROM prefs WHERE key = ' prefs write probe'; COMMIT",
                        nullptr, nullptr, &err);
  sqlite3_free(err);
  if (rc == SQLITE_OK) return {};
  ProbeResult r = SqlFailure(db, rc, "trying a write");
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  r.probe = Probe::kFailed;  // whatever SQLite says, the bytes read fine
  return r;
}

bool Writable(const std::string& p) { return ::access(p.c_str(), W_OK) == 0; }

// Mends the journal files beside an unwritable store where nothing is lost. True when it changed
// anything (the open is then tried again).
bool MendSidecars(const std::string& path) {
  bool changed = false;
  std::error_code ec;
  for (const char* side : {"-shm", "-wal"}) {
    const std::string p = path + side;
    const fs::file_status st = fs::symlink_status(p, ec);
    if (!fs::exists(st)) continue;
    const bool regular = fs::is_regular_file(st);
    if (regular && Writable(p) && ::access(p.c_str(), R_OK) == 0) continue;
    if (regular && std::string(side) == "-wal" && ::access(p.c_str(), R_OK) == 0) {
      // The WAL may hold commits not yet in the main file: replace it by a writable copy.
      const std::string tmp = p + ".mend";
      fs::copy_file(p, tmp, fs::copy_options::overwrite_existing, ec);
      if (!ec) fs::permissions(tmp, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
      if (!ec) fs::rename(tmp, p, ec);
      if (ec) {
        Debug::LogError("PrefStore: could not replace the unwritable \"", p, "\": ", ec.message());
        fs::remove(tmp, ec);
        continue;
      }
      Debug::LogWarning("PrefStore: replaced the unwritable \"", p, "\" by a writable copy of it");
      changed = true;
      continue;
    }
    // A shared-memory index SQLite rebuilds from the WAL, or something that is not a file at all:
    // moved aside, never deleted.
    const std::string aside = p + ".stale-" + Timestamp();
    fs::rename(p, aside, ec);
    if (ec) {
      Debug::LogError("PrefStore: could not move the stale \"", p, "\" aside: ", ec.message());
      continue;
    }
    Debug::LogWarning("PrefStore: moved the stale \"", p, "\" (", regular ? "not writable" : "not a file",
                      ") aside to \"", aside, "\"");
    changed = true;
  }
  return changed;
}

// "file:" URI of a path, for SQLite's immutable read.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x20) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

// Copies every row of the store file into db (an empty in-memory store), reading the file only.
// Returns the number copied, or -1 with why.
int CopyRows(const std::string& path, sqlite3* db, std::string& why) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return 0;
  sqlite3* src = nullptr;
  // Read-only first (sees the WAL); when even that needs a write (no -shm can be made), immutable.
  int rc = sqlite3_open_v2(path.c_str(), &src, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* sel = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(src, "SELECT key, kind, ival, fval FROM prefs", -1, &sel, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(sel);
    sel = nullptr;
    sqlite3_close(src);
    src = nullptr;
    rc = sqlite3_open_v2((FileUri(path) + "?immutable=1").c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                         nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(src, "SELECT key, kind, ival, fval FROM prefs", -1, &sel, nullptr);
  }
  if (rc != SQLITE_OK) {
    why = src ? sqlite3_errmsg(src) : sqlite3_errstr(rc);
    sqlite3_finalize(sel);
    sqlite3_close(src);
    return -1;
  }
  StmtPtr read(sel);
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, ival, fval) VALUES(?1, ?2, ?3, ?4)", -1, &raw, nullptr);
  StmtPtr ins(raw);
  int n = 0;
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    for (int c = 0; c < 4; ++c) sqlite3_bind_value(ins.get(), c + 1, sqlite3_column_value(read.get(), c));
    if (sqlite3_step(ins.get()) == SQLITE_DONE) ++n;
    sqlite3_reset(ins.get());
  }
  if (rc != SQLITE_DONE) why = sqlite3_errmsg(src);
  read.reset();
  sqlite3_close(src);
  return rc == SQLITE_DONE ? n : -1;
}

}  // namespace

struct PrefStore::Entry {
  int kind = -1;
  int ivalType = SQLITE_NULL;
  sqlite3_int64 ival = 0;
  int fvalType = SQLITE_NULL;
  double fval = 0.0;
};

PrefStore::PrefStore(const std::string& path, bool oneGame) : path_(path) {
  if (path_ == ":memory:") {
    OpenMemory();
    return;
  }
  if (oneGame && !Lock()) {
    heldElsewhere_ = true;
    OpenCopy("another game process is playing on this store");
    return;
  }
  std::string reason;
  if (OpenFile(reason)) return;
  if (MendSidecars(path_) && OpenFile(reason)) return;
  OpenCopy(reason);
}

bool PrefStore::Lock() {
  const std::string lock = path_ + ".lock";
  lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (lockFd_ < 0) lockFd_ = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  // No lock file can be made (a read-only folder): then the store cannot be written either, and
  // each process plays on a copy of its own.
  if (lockFd_ < 0) return true;
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return true;  // no flock on this file system: go on unlocked
  return false;
}

void PrefStore::OpenCopy(const std::string& reason) {
  saving_ = false;
  notSaved_ = reason;
  OpenMemory();
  std::string why;
  const int n = db_ ? CopyRows(path_, db_, why) : -1;
  if (n >= 0)
    Debug::LogError("PrefStore: \"", path_, "\" cannot be written (", reason, "); this run plays on a copy of its ", n,
                    " stored keys and progress will not be saved");
  else
    Debug::LogError("PrefStore: \"", path_, "\" cannot be written (", reason, ") nor read (", why,
                    "); this run plays on an empty store and progress will not be saved");
}

// Opens the file, moving a damaged one aside, and tries a write. True when it can be written.
bool PrefStore::OpenFile(std::string& reason) {
  CloseDb();
  ProbeResult r = OpenChecked(path_, &db_);
  if (r.probe == Probe::kNotAStore) {
    const std::string backup = MoveAside(path_);
    if (backup.empty()) {
      r = {Probe::kFailed, r.reason + "; the file could not be moved aside"};
    } else {
      Debug::LogError("PrefStore: \"", path_, "\" is not a readable preference store (", r.reason,
                      "); moved it to \"", backup, "\" and started a fresh store");
      r = OpenChecked(path_, &db_);
    }
  }
  if (r.probe == Probe::kOk) r = ProbeWrite(db_);
  if (r.probe != Probe::kOk) {
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
    reason = r.reason;
    return false;
  }
  if (!Prepare()) {
    reason = "preparing its statements failed";
    CloseDb();
    return false;
  }
  return true;
}

PrefStore::~PrefStore() {
  if (batchDepth_ > 0) {
    Debug::LogWarning("PrefStore: \"", path_, "\" closed inside an unfinished batch; its writes "
                      "are dropped");
    AbortTransaction();
  }
  CloseDb();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void PrefStore::OpenMemory() {
  CloseDb();
  ProbeResult r = OpenChecked(":memory:", &db_);
  if (r.probe != Probe::kOk) {
    Debug::LogError("PrefStore: not even an in-memory store could be opened (", r.reason,
                    "); every read gives its default");
    return;
  }
  if (!Prepare()) CloseDb();
}

bool PrefStore::Prepare() {
  for (int op = 0; op < kOpCount; ++op) {
    int rc = sqlite3_prepare_v3(db_, kSql[op], -1, SQLITE_PREPARE_PERSISTENT, &stmts_[op], nullptr);
    if (rc != SQLITE_OK) {
      Debug::LogError("PrefStore: preparing \"", kSql[op], "\" on \"", path_,
                      "\" failed: ", sqlite3_errmsg(db_));
      return false;
    }
  }
  return true;
}

void PrefStore::CloseDb() {
  for (auto& s : stmts_) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

void PrefStore::LogSqlError(const char* what, const std::string* key, int rc) {
  const char* msg = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
  if (key)
    Debug::LogError("PrefStore: ", what, " \"", *key, "\" failed on \"", path_, "\": ", msg,
                    " (code ", rc, ")");
  else
    Debug::LogError("PrefStore: ", what, " failed on \"", path_, "\": ", msg, " (code ", rc, ")");
}

bool PrefStore::Fetch(const std::string& key, Entry& out) {
  if (!db_) return false;
  Use use(stmts_[kGet]);
  sqlite3_stmt* s = use.get();
  int rc = BindKey(s, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return false;
  if (rc != SQLITE_ROW) {
    LogSqlError("reading", &key, rc);
    return false;
  }
  out.kind = sqlite3_column_type(s, 0) == SQLITE_INTEGER ? sqlite3_column_int(s, 0) : -1;
  out.ivalType = sqlite3_column_type(s, 1);
  out.ival = sqlite3_column_int64(s, 1);
  out.fvalType = sqlite3_column_type(s, 2);
  out.fval = sqlite3_column_double(s, 2);
  return true;
}

int PrefStore::GetInt(const std::string& key, int defaultValue) {
  Entry e;
  if (!Fetch(key, e) || e.kind != kKindInt || e.ivalType != SQLITE_INTEGER) return defaultValue;
  if (e.ival < std::numeric_limits<int32_t>::min() || e.ival > std::numeric_limits<int32_t>::max()) {
    Debug::LogWarning("PrefStore: \"", key, "\" holds ", static_cast<long long>(e.ival),
                      ", outside the 32-bit range; giving the default");
    return defaultValue;
  }
  return static_cast<int>(e.ival);
}

float PrefStore::GetFloat(const std::string& key, float defaultValue) {
  Entry e;
  if (!Fetch(key, e) || e.kind != kKindFloat) return defaultValue;
  const bool haveBits = e.ivalType == SQLITE_INTEGER;
  const float fromBits = FloatOfBits(static_cast<uint32_t>(e.ival));
  if (e.fvalType == SQLITE_NULL)  // how SQLite keeps a NaN
    return haveBits && std::isnan(fromBits) ? fromBits : defaultValue;
  if (e.fvalType != SQLITE_FLOAT && e.fvalType != SQLITE_INTEGER) return defaultValue;
  const float f = static_cast<float>(e.fval);
  // The bits win only while they agree with fval (they restore the sign of a zero); someone who
  // edited fval by hand gets the value they typed.
  return haveBits && fromBits == f ? fromBits : f;
}

bool PrefStore::HasKey(const std::string& key) {
  if (!db_) return false;
  Use use(stmts_[kHas]);
  int rc = BindKey(use.get(), key);
  if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) LogSqlError("looking up", &key, rc);
  return false;
}

std::vector<std::string> PrefStore::Keys() {
  std::vector<std::string> keys;
  if (!db_) return keys;
  Use use(stmts_[kKeys]);
  int rc;
  while ((rc = sqlite3_step(use.get())) == SQLITE_ROW) keys.push_back(ColumnString(use.get(), 0));
  if (rc != SQLITE_DONE) {
    LogSqlError("listing keys", nullptr, rc);
    keys.clear();
  }
  return keys;
}

bool PrefStore::WriteAllowed(const char* what, const std::string& key) {
  if (!db_) {
    Debug::LogError("PrefStore: ", what, " \"", key, "\" dropped: no store is open");
    return false;
  }
  if (batchDepth_ > 0 && batchBroken_) {
    Debug::LogError("PrefStore: ", what, " \"", key,
                    "\" skipped: an earlier write of this batch failed and the batch will be dropped");
    return false;
  }
  return true;
}

bool PrefStore::RunWrite(Op op, const char* what, const std::string* key) {
  Use use(stmts_[op]);
  int rc = key ? BindKey(use.get(), *key) : SQLITE_OK;
  if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
  while (rc == SQLITE_ROW) rc = sqlite3_step(use.get());
  if (rc == SQLITE_DONE) return true;
  LogSqlError(what, key, rc);
  // Inside a batch the transaction may be gone with the error; either way it can no longer land
  // whole.
  if (batchDepth_ > 0) batchBroken_ = true;
  return false;
}

void PrefStore::SetInt(const std::string& key, int value) {
  if (!WriteAllowed("writing", key)) return;
  sqlite3_bind_int(stmts_[kSetInt], 2, value);
  RunWrite(kSetInt, "writing", &key);
}

void PrefStore::SetFloat(const std::string& key, float value) {
  if (!WriteAllowed("writing", key)) return;
  sqlite3_bind_int64(stmts_[kSetFloat], 2, BitsOfFloat(value));
  sqlite3_bind_double(stmts_[kSetFloat], 3, value);
  RunWrite(kSetFloat, "writing", &key);
}

void PrefStore::DeleteKey(const std::string& key) {
  if (!WriteAllowed("deleting", key)) return;
  RunWrite(kDelete, "deleting", &key);
}

void PrefStore::DeleteAll() {
  static const std::string kAll = "(all keys)";
  if (!WriteAllowed("deleting", kAll)) return;
  RunWrite(kDeleteAll, "deleting all keys", nullptr);
}

// ---- batches ----

void PrefStore::AbortTransaction() {
  if (db_ && !sqlite3_get_autocommit(db_)) RunWrite(kRollback, "rolling back a batch", nullptr);
  batchBroken_ = false;
}

void PrefStore::BeginBatch() {
  if (batchDepth_ == 0) batchBroken_ = false;
  ++batchDepth_;  // counted even when broken or without a db, so Commit/Rollback pair up
  if (!db_) {
    batchBroken_ = true;
    return;
  }
  if (batchBroken_) return;
  RunWrite(kSavepoint, "starting a batch", nullptr);  // failure marks the batch broken
}

bool PrefStore::CommitBatch() {
  if (batchDepth_ == 0) {
    Debug::LogError("PrefStore: CommitBatch on \"", path_, "\" without a BeginBatch");
    return false;
  }
  --batchDepth_;
  if (batchDepth_ > 0) {  // inner: its writes join the enclosing batch
    if (!batchBroken_) RunWrite(kRelease, "committing an inner batch", nullptr);
    return !batchBroken_;
  }
  if (batchBroken_) {
    AbortTransaction();
    Debug::LogError("PrefStore: batch on \"", path_, "\" dropped: one of its writes failed");
    return false;
  }
  if (RunWrite(kRelease, "committing a batch", nullptr)) return true;
  AbortTransaction();
  Debug::LogError("PrefStore: batch on \"", path_, "\" dropped: the commit failed");
  return false;
}

void PrefStore::RollbackBatch() {
  if (batchDepth_ == 0) {
    Debug::LogError("PrefStore: RollbackBatch on \"", path_, "\" without a BeginBatch");
    return;
  }
  --batchDepth_;
  if (batchDepth_ == 0) {
    AbortTransaction();
    return;
  }
  if (batchBroken_) return;  // the outermost end drops everything anyway
  // ROLLBACK TO undoes the inner writes but keeps the savepoint open; RELEASE pops it.
  if (RunWrite(kRollbackTo, "rolling back an inner batch", nullptr))
    RunWrite(kRelease, "closing an inner batch", nullptr);
}

// ---- PrefBatch ----

PrefBatch::PrefBatch(PrefStore& store) : store_(store) { store_.BeginBatch(); }

PrefBatch::~PrefBatch() {
  if (!done_) store_.RollbackBatch();
}

bool PrefBatch::Commit() {
  if (done_) return false;
  done_ = true;
  return store_.CommitBatch();
}

// ---- PlayerPrefs ----

namespace PlayerPrefs {
namespace {
std::unique_ptr<PrefStore>& Current() {
  static std::unique_ptr<PrefStore> store;
  return store;
}
}  // namespace

void Open(const std::string& path) {
  auto& cur = Current();
  cur.reset();  // close first: the new store may be the same file
  cur = std::make_unique<PrefStore>(path, /*oneGame=*/true);
}

PrefStore& Store() {
  auto& cur = Current();
  if (!cur) cur = std::make_unique<PrefStore>(":memory:");
  return *cur;
}

int GetInt(const std::string& key, int defaultValue) { return Store().GetInt(key, defaultValue); }
float GetFloat(const std::string& key, float defaultValue) {
  return Store().GetFloat(key, defaultValue);
}
void SetInt(const std::string& key, int v) { Store().SetInt(key, v); }
void SetFloat(const std::string& key, float v) { Store().SetFloat(key, v); }
bool HasKey(const std::string& key) { return Store().HasKey(key); }
void DeleteKey(const std::string& key) { Store().DeleteKey(key); }
void DeleteAll() { Store().DeleteAll(); }
}  // namespace PlayerPrefs

}  // namespace eng
