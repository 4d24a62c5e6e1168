#include "engine/prefs/PrefStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs SQL on a file through plain SQLite, the way another program would have left it.
void MakeSqliteFile(const fs::path& p, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
  EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// Runs body in a forked child with its own store connection. Returns the child's wait status;
// body's return text (empty = fine) comes back through a pipe as *message.
int RunInChild(const std::function<std::string()>& body, std::string* message) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string msg = body();
    if (!msg.empty()) (void)!write(fds[1], msg.data(), msg.size());
    _exit(msg.empty() ? 0 : 1);
  }
  close(fds[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) message->append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class PrefStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogEcho(false);
    TakeLogLines();
    path_ = (dir_ / "prefs.db").string();
  }
  // Main files of the backups, without their -wal/-shm companions.
  std::vector<fs::path> Backups() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("prefs.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
          name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
        out.push_back(e.path());
    }
    return out;
  }

  testsupport::TempDir tmp_{"prefs_test"};
  const fs::path dir_ = tmp_.path();
  std::string path_;
};

// ---- values ----

TEST_F(PrefStoreTest, ValuesRoundTripExactlyAndSurviveReopen) {
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"neg", -1}, {"min", std::numeric_limits<int>::min()},
      {"max", std::numeric_limits<int>::max()}, {"Money", 123456}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"half", 0.5f},
      {"PPX", -1234.5678f},
      {"tiny", std::numeric_limits<float>::denorm_min()},
      {"big", std::numeric_limits<float>::max()},
      {"inf", -std::numeric_limits<float>::infinity()},
      {"negzero", -0.0f},
      {"nan", std::numeric_limits<float>::quiet_NaN()},
      {"third", 1.0f / 3.0f}};
  auto check = [&](PrefStore& s) {
    for (const auto& [k, v] : ints) EXPECT_EQ(s.GetInt(k, 7), v) << k;
    // Bit-exact: the sign of zero and NaN must come back too.
    for (const auto& [k, v] : floats)
      EXPECT_EQ(std::bit_cast<uint32_t>(s.GetFloat(k, 7.0f)), std::bit_cast<uint32_t>(v)) << k;
  };
  {
    PrefStore s(path_);
    for (const auto& [k, v] : ints) s.SetInt(k, v);
    for (const auto& [k, v] : floats) s.SetFloat(k, v);
    check(s);
  }
  PrefStore reopened(path_);
  check(reopened);
  EXPECT_FALSE(LogContains("PrefStore"));
}

TEST_F(PrefStoreTest, AbsentKeysHasDeleteAndDeleteAll) {
  PrefStore s(path_);
  EXPECT_EQ(s.GetInt("Stage"), 0);
  EXPECT_EQ(s.GetInt("gameOpenCounter", 41), 41);
  EXPECT_EQ(s.GetFloat("Sens"), 0.0f);
  EXPECT_EQ(s.GetFloat("Sens", 0.5f), 0.5f);
  EXPECT_FALSE(s.HasKey("Level1"));

  s.SetInt("Level1", 0);  // a stored 0 is present, unlike an absent key
  s.SetFloat("PPX", 3.5f);
  s.SetInt("neverrate", 1);
  EXPECT_TRUE(s.HasKey("Level1"));
  EXPECT_TRUE(s.HasKey("PPX"));

  s.SetInt("Vlm", 1);
  s.SetInt("Vlm", 0);  // replaces
  EXPECT_EQ(s.GetInt("Vlm", 5), 0);

  s.DeleteKey("PPX");
  s.DeleteKey("never-written");  // harmless
  EXPECT_FALSE(s.HasKey("PPX"));
  EXPECT_EQ(s.GetFloat("PPX", -1.0f), -1.0f);
  EXPECT_TRUE(s.HasKey("neverrate"));

  s.DeleteAll();
  EXPECT_TRUE(s.Keys().empty());
  EXPECT_FALSE(s.HasKey("Level1"));
  s.SetInt("after", 2);  // still usable after delete all
  EXPECT_EQ(s.GetInt("after"), 2);
}

TEST_F(PrefStoreTest, CompositeKeysAreDistinctAndListedSorted) {
  PrefStore s(path_);
  s.SetInt("Level10", 4);
  s.SetInt("Level1", 2);
  s.SetInt("Level2", 0);
  s.SetFloat("TPX0", 1.5f);
  s.SetFloat("TPX10", 2.5f);
  EXPECT_EQ(s.GetInt("Level1"), 2);
  EXPECT_EQ(s.GetInt("Level10"), 4);
  s.DeleteKey("Level1");
  EXPECT_FALSE(s.HasKey("Level1"));
  EXPECT_TRUE(s.HasKey("Level10"));
  EXPECT_EQ(s.GetFloat("TPX0"), 1.5f);
  EXPECT_EQ(s.Keys(), (std::vector<std::string>{"Level10", "Level2", "TPX0", "TPX10"}));
}

TEST_F(PrefStoreTest, ReadingTheOtherTypeGivesTheDefault) {
  PrefStore s(path_);
  s.SetInt("Qlty", 3);
  s.SetFloat("Sens", 0.75f);
  EXPECT_EQ(s.GetFloat("Qlty"), 0.0f);
  EXPECT_EQ(s.GetFloat("Qlty", 9.5f), 9.5f);
  EXPECT_EQ(s.GetInt("Sens"), 0);
  EXPECT_EQ(s.GetInt("Sens", -3), -3);
  EXPECT_TRUE(s.HasKey("Qlty"));
  // Writing the other type replaces the entry, it does not add a second one.
  s.SetFloat("Qlty", 2.0f);
  EXPECT_EQ(s.GetInt("Qlty", -1), -1);
  EXPECT_EQ(s.GetFloat("Qlty"), 2.0f);
  EXPECT_EQ(s.Keys().size(), 2u);
}

TEST_F(PrefStoreTest, KeysWithSqlAndOddCharactersAreOrdinaryKeys) {
  const std::vector<std::string> keys = {"x'); DROP TABLE prefs;--", "it's", "say \"hi\"",
                                         "%_*?", "", "Grüße 卡车", "a;b"};
  {
    PrefStore s(path_);
    s.SetInt("Level1", 1);
    for (size_t i = 0; i < keys.size(); ++i) s.SetInt(keys[i], static_cast<int>(i) + 100);
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(s.GetInt(keys[i]), static_cast<int>(i) + 100) << keys[i];
    // LIKE-style wildcards must not match other keys.
    s.DeleteKey("%_*?");
    EXPECT_TRUE(s.HasKey("it's"));
  }
  PrefStore s(path_);
  EXPECT_EQ(s.GetInt("Level1"), 1);
  EXPECT_EQ(s.GetInt("x'); DROP TABLE prefs;--"), 100);
  EXPECT_EQ(s.Keys().size(), keys.size());  // Level1 plus all but the deleted one
  EXPECT_FALSE(LogContains("PrefStore"));
}

// ---- batches ----

TEST_F(PrefStoreTest, CommittedBatchLandsWholeAndOnlyAtCommit) {
  PrefStore s(path_);
  PrefStore other(path_);  // a second connection sees only what is committed
  s.SetInt("Money", 5);
  s.BeginBatch();
  s.SetInt("Money", 9);
  s.SetInt("Level2", 0);
  s.SetFloat("PPX", 1.0f);
  EXPECT_EQ(s.GetInt("Money"), 9);  // own pending writes are visible
  EXPECT_TRUE(s.HasKey("Level2"));
  EXPECT_EQ(other.GetInt("Money"), 5);
  EXPECT_FALSE(other.HasKey("Level2"));
  EXPECT_TRUE(s.CommitBatch());
  EXPECT_EQ(other.GetInt("Money"), 9);
  EXPECT_TRUE(other.HasKey("Level2"));
  EXPECT_EQ(other.GetFloat("PPX"), 1.0f);
}

TEST_F(PrefStoreTest, RolledBackBatchLandsNothing) {
  PrefStore s(path_);
  s.SetInt("Money", 5);
  s.SetInt("Vbr", 1);
  auto dirtyBatch = [&] {
    s.SetInt("Money", 9);
    s.DeleteKey("Vbr");
    s.SetInt("Level2", 0);
  };
  auto unchanged = [&](const char* how) {
    EXPECT_EQ(s.GetInt("Money"), 5) << how;
    EXPECT_TRUE(s.HasKey("Vbr")) << how;
    EXPECT_FALSE(s.HasKey("Level2")) << how;
  };
  s.BeginBatch();
  dirtyBatch();
  s.RollbackBatch();
  unchanged("RollbackBatch");
  {
    PrefBatch b(s);
    dirtyBatch();
  }
  unchanged("PrefBatch destroyed without Commit");
  s.BeginBatch();
  s.DeleteAll();
  s.RollbackBatch();
  unchanged("DeleteAll rolled back");
  {
    PrefBatch b(s);
    s.SetInt("Level2", 1);
    EXPECT_TRUE(b.Commit());
  }
  EXPECT_EQ(s.GetInt("Level2"), 1);
  PrefStore reopened(path_);
  EXPECT_EQ(reopened.GetInt("Money"), 5);
}

TEST_F(PrefStoreTest, NestedBatches) {
  PrefStore s(path_);
  s.BeginBatch();
  s.SetInt("outer", 1);
  s.BeginBatch();
  s.SetInt("inner", 2);
  s.RollbackBatch();  // drops only the inner write
  EXPECT_FALSE(s.HasKey("inner"));
  EXPECT_TRUE(s.HasKey("outer"));
  s.BeginBatch();
  s.SetInt("inner2", 3);
  EXPECT_TRUE(s.CommitBatch());  // joins the outer batch
  EXPECT_TRUE(s.CommitBatch());
  EXPECT_EQ(s.Keys(), (std::vector<std::string>{"inner2", "outer"}));

  s.BeginBatch();
  s.BeginBatch();
  s.SetInt("late", 1);
  s.CommitBatch();
  s.RollbackBatch();  // the outer rollback takes the committed inner write with it
  EXPECT_FALSE(s.HasKey("late"));

  EXPECT_FALSE(s.CommitBatch());  // unbalanced calls are logged, nothing breaks
  s.RollbackBatch();
  EXPECT_TRUE(LogContains("without a BeginBatch"));
  s.SetInt("still", 1);
  EXPECT_EQ(s.GetInt("still"), 1);
}

// ---- durability and failures ----

TEST_F(PrefStoreTest, WritesSurviveSigkillRightAfterTheCall) {
  std::string msg;
  const int status = RunInChild(
      [&]() -> std::string {
        SetLogEcho(false);
        PrefStore s(path_);
        for (int i = 0; i < 50; ++i) s.SetInt("Level" + std::to_string(i), i);
        s.SetFloat("PPX", 12.25f);
        PrefBatch b(s);
        s.SetInt("Money", 700);
        s.SetInt("Stage", 3);
        b.Commit();
        s.DeleteKey("Level0");
        kill(getpid(), SIGKILL);
        return "still alive after SIGKILL";
      },
      &msg);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << msg;

  PrefStore s(path_);
  EXPECT_FALSE(s.HasKey("Level0"));
  for (int i = 1; i < 50; ++i) EXPECT_EQ(s.GetInt("Level" + std::to_string(i), -1), i) << i;
  EXPECT_EQ(s.GetFloat("PPX"), 12.25f);
  EXPECT_EQ(s.GetInt("Money"), 700);
  EXPECT_EQ(s.GetInt("Stage"), 3);
  EXPECT_TRUE(Backups().empty());
}

TEST_F(PrefStoreTest, DiskFullIsLoggedAndReadsGiveDefaults) {
  std::string msg;
  const int status = RunInChild(
      [&]() -> std::string {
        SetLogEcho(false);
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG, like a full disk
        PrefStore s(path_);
        s.SetInt("before", 1);
        rlimit lim{};
        lim.rlim_cur = lim.rlim_max = 256 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return "setrlimit failed";
        const std::string pad(1500, 'k');
        std::string failedKey;
        for (int i = 0; i < 5000 && failedKey.empty(); ++i) {
          const std::string key = pad + std::to_string(i);
          s.SetInt(key, i);
          if (LogContains("failed")) failedKey = key;
        }
        if (failedKey.empty()) return "no write ever failed";
        if (s.HasKey(failedKey)) return "failed write is reported present";
        if (s.GetInt(failedKey, -7) != -7) return "failed write does not read as the default";
        if (s.GetInt("before") != 1) return "earlier value lost";

        TakeLogLines();
        s.BeginBatch();
        for (int i = 0; i < 200; ++i) s.SetInt(pad + "batch" + std::to_string(i), i);
        if (s.CommitBatch()) return "a batch that could not be written reported success";
        if (!LogContains("dropped")) return "dropped batch not logged";
        if (s.HasKey(pad + "batch0")) return "part of a failed batch landed";
        return {};
      },
      &msg);
  EXPECT_TRUE(WIFEXITED(status)) << "child crashed, status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << msg;
}

TEST_F(PrefStoreTest, UnopenableFileIsLeftAloneAndTheRunUsesMemory) {
  fs::create_directory(path_);  // a directory where the file should be
  PrefStore s(path_);
  EXPECT_TRUE(LogContains("cannot be written"));
  EXPECT_FALSE(s.saving());
  s.SetInt("Vlm", 1);
  EXPECT_EQ(s.GetInt("Vlm"), 1);
  EXPECT_TRUE(fs::is_directory(path_));
  EXPECT_TRUE(Backups().empty());
}

// ---- stores that cannot be written ----

// A store left with a "-shm" that is a directory (or read-only, from an earlier run whose store
// was read-only) once failed every later write with "attempt to write a readonly database" while
// nothing was shown: the stale index is moved aside (SQLite rebuilds it from the WAL) and the
// commits still in the WAL are kept.
TEST_F(PrefStoreTest, StaleShmIsMovedAsideAndTheWalsCommitsAreKept) {
  std::string msg;
  // A process that commits and dies: its commits stay in the -wal, not yet in the main file.
  const int status = RunInChild([&]() -> std::string {
    auto* s = new PrefStore(path_);
    s->SetInt("Level1", 3);
    _exit(s->GetInt("Level1") == 3 ? 0 : 1);
  }, &msg);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(fs::exists(path_ + "-wal"));
  fs::remove(path_ + "-shm");
  fs::create_directory(path_ + "-shm");
  {
    PrefStore s(path_, true);
    EXPECT_TRUE(s.saving()) << s.notSavedReason();
    EXPECT_EQ(s.GetInt("Level1"), 3);
    s.SetInt("Level2", 1);
    EXPECT_TRUE(LogContains("moved the stale \"" + path_ + "-shm\" (not a file) aside"));
  }
  PrefStore again(path_);
  EXPECT_EQ(again.GetInt("Level1"), 3);
  EXPECT_EQ(again.GetInt("Level2"), 1);
}

// A full disk (or a read-only folder) at start once showed a fresh empty game although the file
// was fine: the run plays on a copy of the stored progress and says it cannot be saved.
TEST_F(PrefStoreTest, StoreThatCannotBeWrittenPlaysOnACopyOfItsProgress) {
  {
    PrefStore s(path_);
    s.SetInt("Level1", 2);
    s.SetFloat("Vlm", 0.5f);
  }
  const auto before = fs::file_size(path_);
  std::string msg;
  const int status = RunInChild([&]() -> std::string {
    SetLogEcho(false);
    signal(SIGXFSZ, SIG_IGN);
    rlimit lim{};
    lim.rlim_cur = lim.rlim_max = 1024;  // smaller than the file: reads work, every write fails
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return "setrlimit failed";
    PrefStore s(path_, true);
    if (s.saving()) return "a store that cannot be written says it is saving";
    if (s.GetInt("Level1") != 2 || s.GetFloat("Vlm") != 0.5f) return "the stored progress is not there";
    if (!LogContains("this run plays on a copy of its 2 stored keys and progress will not be saved"))
      return "not said in the log";
    s.SetInt("Level1", 4);
    if (s.GetInt("Level1") != 4) return "the run cannot play on";
    return {};
  }, &msg);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << msg;
  PrefStore after(path_);
  EXPECT_EQ(after.GetInt("Level1"), 2);
  EXPECT_EQ(fs::file_size(path_), before);
}

// One game per store: a second opener (another process; here another open in this one, which
// flock treats the same) gets a copy and writes nothing to the file.
TEST_F(PrefStoreTest, SecondGameOnAStoreGetsACopyAndTheFirstKeepsItsOwn) {
  PrefStore first(path_, true);
  first.SetInt("Stage", 1);
  {
    PrefStore second(path_, true);
    EXPECT_TRUE(second.heldElsewhere());
    EXPECT_FALSE(second.saving());
    EXPECT_EQ(second.GetInt("Stage"), 1);
    second.SetInt("Stage", 5);
    second.DeleteKey("Stage");
  }
  EXPECT_EQ(first.GetInt("Stage"), 1);
  PrefStore tool(path_);  // a tool or test reading the file is not a game
  EXPECT_FALSE(tool.heldElsewhere());
  EXPECT_EQ(tool.GetInt("Stage"), 1);
}

// ---- files that are not a store ----

struct CorruptCase {
  const char* name;
  std::function<void(const fs::path&)> make;
};

std::string RandomBytes(size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

TEST_F(PrefStoreTest, UnreadableFilesAreMovedAsideAndAFreshStoreStarts) {
  const std::vector<CorruptCase> cases = {
      {"random bytes", [](const fs::path& p) { WriteBytes(p, RandomBytes(8192, 1)); }},
      {"short text", [](const fs::path& p) { WriteBytes(p, "Level1=3\n"); }},
      {"foreign schema",
       [](const fs::path& p) {
         MakeSqliteFile(p, "CREATE TABLE users(name TEXT); INSERT INTO users VALUES('ann');");
       }},
      {"prefs table of another layout",
       [](const fs::path& p) {
         MakeSqliteFile(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                           "INSERT INTO prefs VALUES('Level1','3');");
       }},
      {"truncated store",
       [](const fs::path& p) {
         {
           PrefStore s(p.string());
           for (int i = 0; i < 400; ++i) s.SetInt(std::string(200, 'L') + std::to_string(i), i);
         }
         const std::string whole = ReadBytes(p);
         ASSERT_GT(whole.size(), 16u * 4096u);
         WriteBytes(p, whole.substr(0, whole.size() / 2));
       }},
      {"store with damaged pages",
       [](const fs::path& p) {
         {
           PrefStore s(p.string());
           for (int i = 0; i < 400; ++i) s.SetInt(std::string(200, 'L') + std::to_string(i), i);
         }
         std::string bytes = ReadBytes(p);
         ASSERT_GT(bytes.size(), 16u * 4096u);
         bytes.replace(10 * 4096, 2 * 4096, RandomBytes(2 * 4096, 3));  // page 1 stays intact
         WriteBytes(p, bytes);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    c.make(path_);
    const std::string original = ReadBytes(path_);
    ASSERT_FALSE(original.empty());
    TakeLogLines();
    {
      PrefStore s(path_);
      const auto backups = Backups();
      ASSERT_EQ(backups.size(), 1u);
      EXPECT_EQ(ReadBytes(backups[0]), original);
      EXPECT_TRUE(LogContains(path_ + "\" is not a readable preference store"));
      EXPECT_TRUE(LogContains(backups[0].string()));
      EXPECT_TRUE(s.Keys().empty());
      s.SetInt("Level1", 0);
      s.SetFloat("Sens", 0.5f);
    }
    TakeLogLines();
    PrefStore again(path_);  // the fresh file is a proper store now
    EXPECT_EQ(again.GetFloat("Sens"), 0.5f);
    EXPECT_TRUE(again.HasKey("Level1"));
    EXPECT_EQ(Backups().size(), 1u);
    EXPECT_FALSE(LogContains("PrefStore"));
  }
}

TEST_F(PrefStoreTest, WalOfAForeignFileGoesAlongWithItsBackup) {
  // A foreign WAL-mode database whose data sits only in its -wal file (its program died before
  // a checkpoint). Without the -wal the backup would hold nothing.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA journal_mode=WAL; CREATE TABLE users(name TEXT);"
                         "INSERT INTO users VALUES('ann');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_TRUE(fs::exists(path_ + "-wal"));
  const std::string mainBytes = ReadBytes(path_);
  const std::string walBytes = ReadBytes(path_ + "-wal");

  {
    PrefStore s(path_);
    s.SetInt("Level1", 0);
    EXPECT_EQ(s.Keys(), std::vector<std::string>{"Level1"});
  }
  const auto backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  // Moved as found (not checkpointed on the way), and the backup still opens with its data.
  EXPECT_EQ(ReadBytes(backups[0]), mainBytes);
  EXPECT_EQ(ReadBytes(backups[0].string() + "-wal"), walBytes);
  ASSERT_EQ(sqlite3_open(backups[0].c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM users", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ann");
  sqlite3_finalize(st);
  sqlite3_close(db);
  TakeLogLines();
  PrefStore again(path_);
  EXPECT_EQ(again.GetInt("Level1", -1), 0);
  EXPECT_FALSE(LogContains("PrefStore"));
}

TEST_F(PrefStoreTest, ExistingBackupIsNeverOverwritten) {
  // Occupy the backup names of this second and the next, so the store must pick "-1".
  std::vector<std::pair<fs::path, std::string>> placeholders;
  for (int dt = 0; dt < 2; ++dt) {
    std::time_t t = std::time(nullptr) + dt;
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const fs::path p = path_ + ".corrupt-" + stamp;
    placeholders.emplace_back(p, "earlier backup " + std::to_string(dt));
    WriteBytes(p, placeholders.back().second);
  }
  const std::string garbage = RandomBytes(4096, 2);
  WriteBytes(path_, garbage);
  PrefStore s(path_);
  for (const auto& [p, bytes] : placeholders) EXPECT_EQ(ReadBytes(p), bytes);
  const auto backups = Backups();
  ASSERT_EQ(backups.size(), 3u);
  bool found = false;
  for (const auto& b : backups) {
    if (ReadBytes(b) != garbage) continue;
    found = true;
    EXPECT_EQ(b.string().substr(b.string().size() - 2), "-1");
  }
  EXPECT_TRUE(found);
}

// ---- the global store ----

TEST_F(PrefStoreTest, PlayerPrefsOpenReplacesTheGlobalStore) {
  PlayerPrefs::Open(path_);
  PlayerPrefs::SetInt("Level1", 0);
  PlayerPrefs::SetFloat("Sens", 0.5f);
  EXPECT_EQ(PlayerPrefs::Store().path(), path_);
  PlayerPrefs::Open(":memory:");
  EXPECT_FALSE(PlayerPrefs::HasKey("Level1"));
  PlayerPrefs::Open(path_);  // same file again: the values are back
  EXPECT_TRUE(PlayerPrefs::HasKey("Level1"));
  EXPECT_EQ(PlayerPrefs::GetFloat("Sens"), 0.5f);
  EXPECT_EQ(PlayerPrefs::GetInt("Sens", 4), 4);
  PlayerPrefs::DeleteKey("Sens");
  EXPECT_FALSE(PlayerPrefs::HasKey("Sens"));
  PlayerPrefs::DeleteAll();
  EXPECT_FALSE(PlayerPrefs::HasKey("Level1"));
  PlayerPrefs::Open(":memory:");  // release the temp file before TearDown removes it
}

}  // namespace
}  // namespace eng
