// The browser keeps the preference store in IndexedDB: the page mounts Emscripten's IDBFS at
// /prefs and reads it back before main runs (pre.js). A write lands in the in-memory file system
// first, so every committed transaction (a SetInt outside a batch is one too) asks the page to copy
// the folder to IndexedDB right after the commit returns. Closing the tab then loses nothing
// committed more than a moment ago; the page also flushes when it is hidden or closed.
#include <emscripten.h>
#include <sqlite3.h>

namespace {

// SQLite calls this before the commit is done; the copy is queued and runs once the commit has
// returned to the browser's event loop. Returning 0 lets the commit go on.
int OnCommit(void*) {
  EM_ASM({ if (Module.truckFlushStore) Module.truckFlushStore(); });
  return 0;
}

int WatchCommits(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, OnCommit, nullptr);
  return SQLITE_OK;
}

// Every connection the game opens gets the hook, without the store knowing about the browser.
const int kRegistered = [] {
  return sqlite3_auto_extension(reinterpret_cast<void (*)()>(WatchCommits));
}();

}  // namespace
