// The desktop remote configuration client against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/services/DesktopInstallations.h"
#include "engine/services/DesktopRemoteConfig.h"
#include "engine/services/MainThread.h"
#include "engine/services/HttpGet.h"
#include "tests/engine/services/LocalServer.h"
#include "tests/engine/services/RawServer.h"

using namespace eng::services;
using testing_support::LocalServer;
using testing_support::RawServer;
namespace fs = std::filesystem;

namespace {

// Runs the remote configuration client and the HTTP reader against scripted loopback servers, and
// the installations service against a file. A fetched answer is held back until activation, then
// kept on disk, where the next client built on the same store path finds it. Settings gives
// clients of one test a common path, so building a second client stands for a restart. Wait pumps
// engine frames until a task ends, because main-thread continuations run there. The servers answer
// on threads of their own and count requests in hits, which shows when the client asked and when
// it held back.
class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::SetLogEcho(false);
    eng::TakeLogLines();
    // Process id and test name together keep tests running in parallel from sharing a store file.
    dir_ = fs::temp_directory_path() / ("rc_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left, so a test never starts
    // with stored values.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  RemoteConfigSettings Settings(const std::string& url) {
    RemoteConfigSettings s;
    s.url = url;
    // The limits are small so that bad cases end quickly: a server silent for longer than 0.4 s or
    // a body over 1024 bytes must fail the fetch.
    s.timeoutSeconds = 0.4f;
    s.maxBytes = 1024;
    s.storePath = (dir_ / "remote_config.json").string();
    return s;
  }

  // Pumps frames until the task has ended and its continuations ran (bounded: 5 s of wall time).
  template <class T> void Wait(const Task<T>& t) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!t.IsCompleted() && std::chrono::steady_clock::now() < limit) {
      eng::Engine::Get().Frame(1.f / 60);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_TRUE(t.IsCompleted()) << "the fetch never ended";
    // The task may have ended after the last frame of the loop, so one more frame lets its
    // main-thread continuations run.
    eng::Engine::Get().Frame(1.f / 60);
  }

  fs::path dir_;
};

void Reply(httplib::Response& rs, int status, const std::string& body) {
  rs.status = status;
  rs.set_content(body, "application/json");
}

TEST_F(RemoteConfigTest, SuccessfulFetchIsSeenOnlyAfterActivationAndKeptForTheNextRun) {
  LocalServer server([](const httplib::Request&, httplib::Response& rs, LocalServer&) {
    Reply(rs, 200, R"({"ad_win_instead_next": true, "ad_win_and_next": "false", "level": 3})");
  });
  {
    DesktopRemoteConfig rc(Settings(server.url()));
    auto fetch = rc.FetchAsync(std::chrono::seconds(0));
    // No frame has run since the call, so FetchAsync itself must set the status to pending.
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Pending);
    bool calledOnMain = false;
    const auto mainId = std::this_thread::get_id();
    // The continuation runs inside a frame pumped by Wait on this thread, so the flag it writes
    // needs no lock.
    fetch.ContinueWithOnMainThread([&](Task<bool>) { calledOnMain = std::this_thread::get_id() == mainId; });
    Wait(fetch);
    EXPECT_TRUE(fetch.IsCompletedSuccessfully());
    EXPECT_TRUE(calledOnMain);
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Success);
    EXPECT_FALSE(rc.GetValue("ad_win_instead_next").BooleanValue()) << "fetched is not yet active";

    auto act = rc.ActivateAsync();
    Wait(act);
    EXPECT_TRUE(act.Result());
    EXPECT_TRUE(rc.GetValue("ad_win_instead_next").BooleanValue());
    // The server sent this one as the string "false", so the text is what gets read: merely having
    // a value does not make a flag true.
    EXPECT_FALSE(rc.GetValue("ad_win_and_next").BooleanValue());
    EXPECT_EQ(rc.GetValue("level").LongValue(), 3);
    EXPECT_FALSE(rc.GetValue("missing").BooleanValue());
  }
  // Next run, no server answer needed: the activated values come from disk.
  DesktopRemoteConfig next(Settings(""));
  // This client neither fetches nor activates, so its constructor must load the store. The hit
  // count stays at 1.
  EXPECT_TRUE(next.GetValue("ad_win_instead_next").BooleanValue());
  EXPECT_EQ(server.hits.load(), 1);
}

// Every bad answer fails the fetch, activates nothing, and leaves earlier values as they were.
TEST_F(RemoteConfigTest, BadAnswersFailAndLeaveTheFlagsOff) {
  struct Case {
    const char* name;
    LocalServer::Handler handler;
  };
  // A little over 2000 bytes against a limit of 1024. Apart from its size it is a well-formed
  // answer, so only the size check can reject it.
  const std::string big = "{\"ad_win_and_next\": \"" + std::string(2000, 'x') + "\"}";
  // The 500 and the time-out rows carry a body that would switch the flag on, so a client that
  // ignored the status or accepted a late answer would show it below.
  const Case cases[] = {
      {"500", [](auto&, auto& rs, auto&) { Reply(rs, 500, R"({"ad_win_and_next": true})"); }},
      {"garbage", [](auto&, auto& rs, auto&) { Reply(rs, 200, "\x01\x02 <html>not json"); }},
      {"array", [](auto&, auto& rs, auto&) { Reply(rs, 200, R"([true, true])"); }},
      {"nested value", [](auto&, auto& rs, auto&) { Reply(rs, 200, R"({"ad_win_and_next": {"on": true}})"); }},
      {"oversize", [big](auto&, auto& rs, auto&) { Reply(rs, 200, big); }},
      {"oversize without length",
       [big](auto&, auto& rs, auto&) {
         // Without a length header the client can't refuse the body up front and must count bytes
         // as they arrive. The provider runs after the handler has returned, so it holds its own
         // copy of the text.
         rs.set_chunked_content_provider("application/json", [big](size_t, httplib::DataSink& sink) {
           sink.write(big.data(), big.size());
           sink.done();
           return true;
         });
       }},
      {"time-out",
       [](auto&, auto& rs, LocalServer& s) {
         // The stall far exceeds the client's 0.4 s. It ends early when the server is destroyed at
         // the end of the pass, so the full two seconds are not spent.
         s.Stall(std::chrono::milliseconds(2000));
         Reply(rs, 200, R"({"ad_win_and_next": true})");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LocalServer server(c.handler);
    DesktopRemoteConfig rc(Settings(server.url()));
    const auto started = std::chrono::steady_clock::now();
    auto fetch = rc.FetchAsync(std::chrono::seconds(0));
    Wait(fetch);
    // The stalled answer would come after two seconds, so ending sooner proves that the client
    // gave up by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "time-out not kept";
    EXPECT_TRUE(fetch.IsFaulted());
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Failure);
    EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Error);
    // Activation has to complete even when there is nothing new to activate.
    Wait(rc.ActivateAsync());
    EXPECT_FALSE(rc.GetValue("ad_win_and_next").BooleanValue());
    EXPECT_TRUE(eng::LogContains("remote config: fetch failed: "));
    // Empties the log so that the next case can't pass on this case's failure line.
    eng::TakeLogLines();
  }
}

TEST_F(RemoteConfigTest, TooManyRequestsThrottlesUntilRetryAfterWithoutAskingAgain) {
  LocalServer server([](auto&, httplib::Response& rs, auto&) {
    rs.set_header("Retry-After", "120");
    Reply(rs, 429, "{}");
  });
  DesktopRemoteConfig rc(Settings(server.url()));
  const auto before = std::chrono::system_clock::now();
  Wait(rc.FetchAsync(std::chrono::seconds(0)));
  const ConfigInfo info = rc.Info();
  EXPECT_EQ(info.LastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(info.LastFetchFailureReason, FetchFailureReason::Throttled);
  // Measured from before the request, so the 120 s should come out almost whole. The lower bound
  // allows for a fraction cut off in the conversion to seconds, the upper one for a slow run.
  const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(info.ThrottledEndTime - before).count();
  EXPECT_GE(ahead, 119);
  EXPECT_LE(ahead, 125);

  // Inside the period the client does not knock again.
  auto again = rc.FetchAsync(std::chrono::seconds(0));
  Wait(again);
  EXPECT_TRUE(again.IsFaulted());
  EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Throttled);
  // A cache age of zero normally forces a request, as the cache test shows; during the throttle it
  // does not.
  EXPECT_EQ(server.hits.load(), 1);
}

// What a hostile server does, and what the log must then say: one deadline bounds the whole
// exchange (headers dripped one byte at a time once held the fetch, and the game's exit, for
// ever), and every failure names its real cause instead of "time-out".
TEST_F(RemoteConfigTest, HostileServersEndInTimeWithTheirRealReason) {
  using ms = std::chrono::milliseconds;
  // The block is 71 bytes, 17 of them the status line. At 20 ms a byte the status line is through
  // after about 340 ms and the rest would need over 1400, so 600 ms runs out in the headers. At
  // 400 ms a byte the second byte would already be late.
  const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 30\r\n\r\n";
  // In the dripped rows each gap is shorter than 600 ms, so a limit on single reads would never
  // fire; only one deadline for the whole exchange does. In the row closed mid-body, the text sent
  // after the headers is 9 bytes of the 30 announced.
  struct Case {
    const char* name;
    RawServer::Answer answer;
    HttpResponse::Outcome outcome;
    std::string reason;
  } cases[] = {
      {"headers dripped", [&](int fd, RawServer& s) { s.Trickle(fd, head, ms(20)); }, HttpResponse::TimedOut,
       "time-out after 600 ms reading the headers"},
      {"status line dripped", [&](int fd, RawServer& s) { s.Trickle(fd, head, ms(400)); }, HttpResponse::TimedOut,
       "time-out after 600 ms waiting for the status line"},
      {"body dripped",
       [&](int fd, RawServer& s) {
         s.Send(fd, head);
         s.Trickle(fd, std::string(30, ' '), ms(150));
       },
       HttpResponse::TimedOut, "time-out after 600 ms reading the body"},
      {"closed mid-body",
       [&](int fd, RawServer& s) { s.Send(fd, head + "{\"ad_win\""); },
       HttpResponse::Failed, "the server closed the connection after 9 of 30 body bytes"},
      {"garbage status line", [](int fd, RawServer& s) { s.Send(fd, "SSH-2.0-OpenSSH_9.2\r\n\r\n"); },
       HttpResponse::Failed, "bad status line \"SSH-2.0-OpenSSH_9.2\""},
      {"10 MB header line",
       [](int fd, RawServer& s) { s.Send(fd, "HTTP/1.1 200 OK\r\nX-Big: " + std::string(10u << 20, 'a')); },
       HttpResponse::Failed, "header section over 16384 bytes"},
      {"closed at once", [](int, RawServer&) {}, HttpResponse::Failed,
       "the server closed the connection without an answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.answer);
    HttpRequest rq;
    rq.url = server.url();
    rq.timeout = ms(600);
    const auto started = std::chrono::steady_clock::now();
    // HttpGet blocks until the exchange is over, so the time taken covers connecting, headers and
    // body. The bound below leaves 300 ms of slack over the timeout.
    HttpResponse r = HttpGet(rq);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, ms(900)) << "the deadline covers the whole exchange";
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.reason, c.reason);
  }
  // Nothing listening: the cause, at once.
  HttpRequest rq;
  {
    // Built only to obtain a port that was free a moment ago. Leaving the block closes its socket,
    // so connecting to that port is refused; the URL is a copy and outlives the server.
    RawServer gone([](int, RawServer&) {});
    rq.url = gone.url();
  }
  HttpResponse r = HttpGet(rq);
  EXPECT_EQ(r.outcome, HttpResponse::Failed);
  EXPECT_NE(r.reason.find("cannot connect to 127.0.0.1:"), std::string::npos) << r.reason;
  EXPECT_NE(r.reason.find("Connection refused"), std::string::npos) << r.reason;
}

TEST_F(RemoteConfigTest, ChunkedAnswerIsReadWhole) {
  RawServer server([](int fd, RawServer& s) {
    // Chunk sizes are hexadecimal: e is 14 bytes, up to and including the space after the colon,
    // and 9 covers the quoted word and the brace. The text after the semicolon is an extension to
    // skip, and size 0 ends the body. The JSON is split between chunks, so it parses only once
    // they are joined.
    s.Send(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
               "e\r\n{\"native_ad\": \r\n9;ext=1\r\n\"banner\"}\r\n0\r\n\r\n");
  });
  DesktopRemoteConfig rc(Settings(server.url()));
  auto fetch = rc.FetchAsync(std::chrono::seconds(0));
  Wait(fetch);
  EXPECT_FALSE(fetch.IsFaulted());
  Wait(rc.ActivateAsync());
  EXPECT_EQ(rc.GetValue("native_ad").StringValue(), "banner");
}

// Quitting never waits on the network: the client is destroyed with a fetch stuck in the headers
// of a server that drips them, and goes at once.
TEST_F(RemoteConfigTest, DestroyingTheClientCancelsTheFetchInFlight) {
  RawServer server([](int fd, RawServer& s) { s.Trickle(fd, "HTTP/1.1 200 OK\r\n", std::chrono::milliseconds(2000)); });
  RemoteConfigSettings st = Settings(server.url());
  // With a 60 s timeout the fetch can't end by itself during the test, which leaves cancellation
  // as the only way out.
  st.timeoutSeconds = 60.f;
  auto rc = std::make_unique<DesktopRemoteConfig>(st);
  auto fetch = rc->FetchAsync(std::chrono::seconds(0));
  // Gives the request time to reach the server. The first byte is due only after two seconds, so
  // the fetch is then waiting for input.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(fetch.IsCompleted());
  const auto started = std::chrono::steady_clock::now();
  // The task handle outlives the client here, so it must not depend on the client still existing.
  rc.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200));
}

// Retry-After once held only for the run that got it: three starts a second apart made three
// requests. The throttle's end is kept with the activated values.
TEST_F(RemoteConfigTest, RetryAfterIsHonouredAcrossStarts) {
  RawServer server([](int fd, RawServer& s) { s.Send(fd, "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 120\r\nContent-Length: 0\r\n\r\n"); });
  // Each pass is a new client on the same store file, as after a restart. Only the first asks the
  // server; the other two must find the end of the throttle on disk.
  for (int start = 0; start < 3; ++start) {
    DesktopRemoteConfig rc(Settings(server.url()));
    auto fetch = rc.FetchAsync(std::chrono::seconds(0));
    Wait(fetch);
    EXPECT_TRUE(fetch.IsFaulted());
    EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Throttled);
    const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(rc.Info().ThrottledEndTime -
                                                                        std::chrono::system_clock::now()).count();
    // The end is a fixed wall-clock time, so what remains shrinks from start to start. The lower
    // bound allows five seconds for all three passes.
    EXPECT_GE(ahead, 115);
    EXPECT_LE(ahead, 121);
  }
  EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(RemoteConfigTest, NoUrlFailsAtOnceAndUnreadableStoreIsIgnored) {
  {
    // The temporary stream closes at the end of the statement, so the broken file is on disk
    // before the client's constructor reads it.
    std::ofstream(dir_ / "remote_config.json") << "{ not json";
  }
  DesktopRemoteConfig rc(Settings(""));
  EXPECT_TRUE(eng::LogContains("unreadable"));
  auto fetch = rc.FetchAsync(std::chrono::seconds(0));
  // Checked without Wait: the task must already be faulted when FetchAsync returns.
  EXPECT_TRUE(fetch.IsFaulted()) << "no URL must fail before any wait";
  EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Error);
  EXPECT_FALSE(rc.GetValue("ad_win_and_next").BooleanValue());
}

TEST_F(RemoteConfigTest, CacheExpirationServesAYoungFetchWithoutARequest) {
  LocalServer server([](auto&, httplib::Response& rs, auto&) { Reply(rs, 200, R"({"native_ad": true})"); });
  DesktopRemoteConfig rc(Settings(server.url()));
  Wait(rc.FetchAsync(std::chrono::seconds(0)));
  // The argument is the greatest age at which an earlier fetch still counts. The first one is
  // moments old, well under 3600 s, so no request goes out; zero accepts no age and asks again.
  Wait(rc.FetchAsync(std::chrono::seconds(3600)));
  EXPECT_EQ(server.hits.load(), 1);
  Wait(rc.FetchAsync(std::chrono::seconds(0)));
  EXPECT_EQ(server.hits.load(), 2);
}

TEST(ConfigValueTest, BooleanReadings) {
  // Whole words are matched, not beginnings, so "truthy" is false, and of the numbers tried only 1
  // is true.
  const std::pair<const char*, bool> cases[] = {
      {"true", true}, {"TRUE", true}, {"1", true}, {"yes", true}, {"on", true},
      {"false", false}, {"0", false}, {"", false}, {"truthy", false}, {"2", false},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(ConfigValue(text, ValueSource::Remote).BooleanValue(), expected) << text;
}

TEST(InstallationsTest, IdIsKeptOnDiskAndTokensAreFreshAndEndOffTheMainThread) {
  const fs::path path = fs::temp_directory_path() / ("inst_test_" + std::to_string(::getpid()));
  // Removes any leftover file, so the id has to be created here and the second service can only
  // have it from disk.
  fs::remove(path);
  std::string id, token1, token2;
  std::thread::id endedOn;
  {
    DesktopInstallations inst(path.string());
    auto idTask = inst.GetIdAsync();
    auto t1 = inst.GetTokenAsync(false);
    auto t2 = inst.GetTokenAsync(true);
    std::mutex m;
    t2.ContinueWith([&](Task<std::string>) {
      std::lock_guard lock(m);
      endedOn = std::this_thread::get_id();
    });
    // No frames are pumped: these tasks must end on a thread of their own. The wait is bounded at
    // about one second.
    for (int i = 0; i < 500 && !(t2.IsCompleted() && idTask.IsCompleted()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    id = idTask.Result();
    token1 = t1.Result();
    token2 = t2.Result();
    // The continuation writes endedOn on another thread, so it is read under the same lock.
    std::lock_guard lock(m);
    EXPECT_NE(endedOn, std::this_thread::get_id());
  }
  EXPECT_EQ(id.size(), 32u);
  EXPECT_FALSE(token1.empty());
  EXPECT_NE(token1, token2) << "a forced refresh makes a new token";
  EXPECT_EQ(token1.find(id), std::string::npos) << "the token does not carry the whole id";
  DesktopInstallations again(path.string());
  auto t = again.GetIdAsync();
  for (int i = 0; i < 500 && !t.IsCompleted(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // A second service on the same path must return the first one's id, not make a new one.
  EXPECT_EQ(t.Result(), id);
  fs::remove(path);
}

}  // namespace
