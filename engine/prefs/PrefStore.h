#pragma once
// The preference store: a persistent key -> int/float map kept in one SQLite file, the way phone
// platforms offer "player prefs". Every call acts on the file at once; there is no Save().
//
// Main thread only (the game reads and writes prefs from frame callbacks); no locking inside.
#include <array>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class PrefStore {
 public:
  // Opens or creates the store file. A file that is not a readable store (garbage, truncated,
  // wrong schema) is renamed aside to "<path>.corrupt-YYYYMMDD-HHMMSS" (with "-N" added if that
  // name is taken; its -wal/-journal files go along), a line is logged with both names, and a
  // fresh store starts. Nothing is ever deleted silently.
  // A file that cannot be opened for other reasons (no permission, locked, a directory) is left
  // alone; the error is logged and the store runs in memory for this session.
  // ":memory:" gives an in-memory store (tests).
  //
  // A store is tried with a real write at open (a key written and removed in one commit). One that
  // cannot be written (a stale read-only or directory "-shm"/"-wal" beside it, a read-only file or
  // folder, a full disk) is mended where that loses nothing: a bad "-shm" is moved aside (SQLite
  // rebuilds it), an unwritable "-wal" is replaced by a writable copy of itself, a directory in
  // their place is moved aside. Otherwise the store plays on an in-memory copy of what the file
  // holds, says so in the log, and saving() is false.
  //
  // oneGame (the game's own store, PlayerPrefs::Open): one process at a time, by an flock on
  // "<path>.lock". A second process gets the in-memory copy too, with heldElsewhere() true.
  explicit PrefStore(const std::string& path, bool oneGame = false);
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  // Reading a key stored as the other type yields the default, as phone stores do.
  int GetInt(const std::string& key, int defaultValue = 0);
  float GetFloat(const std::string& key, float defaultValue = 0.0f);
  void SetInt(const std::string& key, int value);
  void SetFloat(const std::string& key, float value);
  bool HasKey(const std::string& key);  // an entry of either type
  void DeleteKey(const std::string& key);
  void DeleteAll();
  std::vector<std::string> Keys();  // sorted byte-wise, for tools and the runner

  // Batch: writes between Begin and Commit land together or not at all (one SQLite transaction).
  // Nested batches are savepoints: an inner Rollback drops only the inner writes, an inner Commit
  // hands them to the enclosing batch. Reads inside see the pending writes.
  // If any write inside fails (disk full...), the whole outermost batch is doomed: later writes
  // in it are skipped and the outermost Commit rolls everything back.
  // CommitBatch returns true when the writes landed (for an inner batch: are still pending in the
  // enclosing one); the failure is logged either way.
  void BeginBatch();
  bool CommitBatch();
  void RollbackBatch();

  const std::string& path() const { return path_; }
  // False when what this run writes does not reach the file; notSavedReason() says why.
  bool saving() const { return saving_; }
  const std::string& notSavedReason() const { return notSaved_; }
  // Another process holds this store (oneGame only).
  bool heldElsewhere() const { return heldElsewhere_; }

 private:
  enum Op {
    kGet,
    kHas,
    kSetInt,
    kSetFloat,
    kDelete,
    kDeleteAll,
    kKeys,
    kSavepoint,
    kRelease,
    kRollbackTo,
    kRollback,
    kOpCount
  };
  struct Entry;
  bool Fetch(const std::string& key, Entry& out);
  void OpenMemory();
  bool Lock();
  bool OpenFile(std::string& reason);
  void OpenCopy(const std::string& reason);
  bool Prepare();
  void CloseDb();
  // Steps a write statement to the end; logs and returns false on error. key may be null.
  bool RunWrite(Op op, const char* what, const std::string* key);
  bool WriteAllowed(const char* what, const std::string& key);
  void LogSqlError(const char* what, const std::string* key, int rc);
  void AbortTransaction();

  std::string path_;
  sqlite3* db_ = nullptr;
  std::array<sqlite3_stmt*, kOpCount> stmts_{};
  int batchDepth_ = 0;
  bool batchBroken_ = false;
  bool saving_ = true;
  bool heldElsewhere_ = false;
  std::string notSaved_;
  int lockFd_ = -1;
};

// RAII batch: commits in Commit(), rolls back in the destructor if not committed.
class PrefBatch {
 public:
  explicit PrefBatch(PrefStore& store);
  ~PrefBatch();
  PrefBatch(const PrefBatch&) = delete;
  PrefBatch& operator=(const PrefBatch&) = delete;
  bool Commit();  // once; later calls do nothing and return false

 private:
  PrefStore& store_;
  bool done_ = false;
};

// The game's global store (what game components call). Open() replaces the current store.
namespace PlayerPrefs {
void Open(const std::string& path);  // called by the app before use; tests may use ":memory:"
PrefStore& Store();                   // opens ":memory:" lazily if nothing was opened
int GetInt(const std::string& key, int defaultValue = 0);
float GetFloat(const std::string& key, float defaultValue = 0.0f);
void SetInt(const std::string& key, int v);
void SetFloat(const std::string& key, float v);
bool HasKey(const std::string& key);
void DeleteKey(const std::string& key);
void DeleteAll();
}  // namespace PlayerPrefs

}  // namespace eng
