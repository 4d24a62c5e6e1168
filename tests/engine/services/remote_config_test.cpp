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
#include "tests/engine/services/LocalServer.h"

using namespace eng::services;
using testing_support::LocalServer;
namespace fs = std::filesystem;

namespace {

class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::Engine::Reset();
    eng::SetLogEcho(false);
    eng::TakeLogLines();
    dir_ = fs::temp_directory_path() / ("rc_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  RemoteConfigSettings Settings(const std::string& url) {
    RemoteConfigSettings s;
    s.url = url;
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
    ASSERT_TRUE(t.IsCompleted()) << "the fetch never ended";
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
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Pending);
    bool calledOnMain = false;
    const auto mainId = std::this_thread::get_id();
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
    EXPECT_FALSE(rc.GetValue("ad_win_and_next").BooleanValue());
    EXPECT_EQ(rc.GetValue("level").LongValue(), 3);
    EXPECT_FALSE(rc.GetValue("missing").BooleanValue());
  }
  // Next run, no server answer needed: the activated values come from disk.
  DesktopRemoteConfig next(Settings(""));
  EXPECT_TRUE(next.GetValue("ad_win_instead_next").BooleanValue());
  EXPECT_EQ(server.hits.load(), 1);
}

// Every bad answer fails the fetch, activates nothing, and leaves earlier values as they were.
TEST_F(RemoteConfigTest, BadAnswersFailAndLeaveTheFlagsOff) {
  struct Case {
    const char* name;
    LocalServer::Handler handler;
  };
  const std::string big = "{\"ad_win_and_next\": \"" + std::string(2000, 'x') + "\"}";
  const Case cases[] = {
      {"500", [](auto&, auto& rs, auto&) { Reply(rs, 500, R"({"ad_win_and_next": true})"); }},
      {"garbage", [](auto&, auto& rs, auto&) { Reply(rs, 200, "\x01\x02 <html>not json"); }},
      {"array", [](auto&, auto& rs, auto&) { Reply(rs, 200, R"([true, true])"); }},
      {"nested value", [](auto&, auto& rs, auto&) { Reply(rs, 200, R"({"ad_win_and_next": {"on": true}})"); }},
      {"oversize", [big](auto&, auto& rs, auto&) { Reply(rs, 200, big); }},
      {"oversize without length",
       [big](auto&, auto& rs, auto&) {
         rs.set_chunked_content_provider("application/json", [big](size_t, httplib::DataSink& sink) {
           sink.write(big.data(), big.size());
           sink.done();
           return true;
         });
       }},
      {"time-out",
       [](auto&, auto& rs, LocalServer& s) {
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
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "time-out not kept";
    EXPECT_TRUE(fetch.IsFaulted());
    EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Failure);
    EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Error);
    Wait(rc.ActivateAsync());
    EXPECT_FALSE(rc.GetValue("ad_win_and_next").BooleanValue());
    EXPECT_TRUE(eng::LogContains("remote config: fetch failed: "));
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
  const auto ahead = std::chrono::duration_cast<std::chrono::seconds>(info.ThrottledEndTime - before).count();
  EXPECT_GE(ahead, 119);
  EXPECT_LE(ahead, 125);

  // Inside the period the client does not knock again.
  auto again = rc.FetchAsync(std::chrono::seconds(0));
  Wait(again);
  EXPECT_TRUE(again.IsFaulted());
  EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Throttled);
  EXPECT_EQ(server.hits.load(), 1);
}

TEST_F(RemoteConfigTest, NoUrlFailsAtOnceAndUnreadableStoreIsIgnored) {
  {
    std::ofstream(dir_ / "remote_config.json") << "{ not json";
  }
  DesktopRemoteConfig rc(Settings(""));
  EXPECT_TRUE(eng::LogContains("unreadable"));
  auto fetch = rc.FetchAsync(std::chrono::seconds(0));
  EXPECT_TRUE(fetch.IsFaulted()) << "no URL must fail before any wait";
  EXPECT_EQ(rc.Info().LastFetchStatus, FetchStatus::Failure);
  EXPECT_EQ(rc.Info().LastFetchFailureReason, FetchFailureReason::Error);
  EXPECT_FALSE(rc.GetValue("ad_win_and_next").BooleanValue());
}

TEST_F(RemoteConfigTest, CacheExpirationServesAYoungFetchWithoutARequest) {
  LocalServer server([](auto&, httplib::Response& rs, auto&) { Reply(rs, 200, R"({"native_ad": true})"); });
  DesktopRemoteConfig rc(Settings(server.url()));
  Wait(rc.FetchAsync(std::chrono::seconds(0)));
  Wait(rc.FetchAsync(std::chrono::seconds(3600)));
  EXPECT_EQ(server.hits.load(), 1);
  Wait(rc.FetchAsync(std::chrono::seconds(0)));
  EXPECT_EQ(server.hits.load(), 2);
}

TEST(ConfigValueTest, BooleanReadings) {
  const std::pair<const char*, bool> cases[] = {
      {"true", true}, {"TRUE", true}, {"1", true}, {"yes", true}, {"on", true},
      {"false", false}, {"0", false}, {"", false}, {"truthy", false}, {"2", false},
  };
  for (auto [text, expected] : cases) EXPECT_EQ(ConfigValue(text, ValueSource::Remote).BooleanValue(), expected) << text;
}

TEST(InstallationsTest, IdIsKeptOnDiskAndTokensAreFreshAndEndOffTheMainThread) {
  const fs::path path = fs::temp_directory_path() / ("inst_test_" + std::to_string(::getpid()));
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
    for (int i = 0; i < 500 && !(t2.IsCompleted() && idTask.IsCompleted()); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    id = idTask.Result();
    token1 = t1.Result();
    token2 = t2.Result();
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
  EXPECT_EQ(t.Result(), id);
  fs::remove(path);
}

}  // namespace
