// The remote flags fetch at start, against a real HTTP server on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <iomanip>
#include <sstream>
#include <thread>

#include "engine/services/Installations.h"
#include "game/ads/InitializeAds.h"
#include "tests/engine/services/LocalServer.h"
#include "tests/game/ads/AdsFixture.h"

using namespace ads_test;
using testing_support::LocalServer;
namespace svc = eng::services;

namespace {

// The value only has to be unlike anything else that is logged, so that finding it in a line can
// mean nothing but a leak.
constexpr const char* kToken = "tok-3f9a1c-DO-NOT-LOG";

// Gives out a known token from a worker thread, so a test can look for it in the log.
class KnownTokenInstallations : public svc::Installations {
 public:
  // Destroying a std::thread that is still joinable ends the program, so the worker is joined
  // first.
  ~KnownTokenInstallations() override {
    if (worker_.joinable()) worker_.join();
  }
  svc::Task<std::string> GetIdAsync() override {
    svc::TaskSource<std::string> src;
    src.SetResult("id");
    return src.task();
  }
  // The source is copied into the worker while the caller gets the task, so both must share one
  // state for the result to arrive. The answer comes from another thread, and the caller has to
  // cope with that.
  svc::Task<std::string> GetTokenAsync(bool forceRefresh) override {
    forced = forceRefresh;
    svc::TaskSource<std::string> src;
    // Assigning to a thread that is still joinable would end the program, so an earlier request is
    // finished before a new one starts.
    if (worker_.joinable()) worker_.join();
    worker_ = std::thread([src]() mutable { src.SetResult(kToken); });
    return src.task();
  }
  bool forced = false;

 private:
  std::thread worker_;
};

class RemoteFlagsTest : public AdsFixture {
 protected:
  // The limits are small on purpose: the bad answers below exceed them with a 2 s stall against
  // 0.4 s and a body of over 3000 bytes against 1024. The service owns the installations object;
  // the raw pointer kept here is valid only until that instance is replaced or dropped.
  void UseServer(const LocalServer& server) {
    svc::RemoteConfigSettings rc;
    rc.url = server.url();
    rc.timeoutSeconds = 0.4f;
    rc.maxBytes = 1024;
    svc::RemoteConfig::SetDefaultInstance(std::make_unique<svc::DesktopRemoteConfig>(rc));
    auto inst = std::make_unique<KnownTokenInstallations>();
    installations = inst.get();
    svc::Installations::SetDefaultInstance(std::move(inst));
  }
  // Dropping the instance joins its worker, so no thread of this test is still running when the
  // base class resets the engine.
  void TearDown() override {
    svc::Installations::SetDefaultInstance(nullptr);
    AdsFixture::TearDown();
  }
  // Starts the component and runs frames until `line` is logged (bounded: 5 s of wall time).
  std::vector<std::string> StartAndWaitFor(const std::string& line) {
    auto* go = eng::GameObject::Create("Flags");
    auto* stages = eng::GameObject::Create("Stages");
    auto* panel = eng::GameObject::Create("NativePanel");
    auto* flags = go->AddComponent<InıtializeAds>();
    // Both objects are linked before the first frame runs, since the component uses them when it
    // starts.
    flags->stages = stages;
    flags->adNativePanel = panel;
    // Taking the log lines empties the log, so they are gathered here over all frames; otherwise
    // the order of lines from different frames could not be checked.
    std::vector<std::string> lines;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto seen = [&] {
      for (auto& l : lines)
        if (l.rfind(line, 0) == 0) return true;
      return false;
    };
    // The answer comes over a real socket, so the limit is wall time and not a number of frames.
    // The short sleep gives the server and worker threads time to run between frames.
    while (!seen() && std::chrono::steady_clock::now() < limit) {
      eng::Engine::Get().Frame(1.f / 60);
      for (auto& l : eng::TakeLogLines()) lines.push_back(l);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(seen()) << "never logged: " << line;
    EXPECT_FALSE(panel->activeSelf()) << "the native panel is hidden at start";
    // Let the token request's worker finish its line.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The token checks depend on this second collection: a line written by the worker after the
    // awaited one would otherwise go unseen.
    for (auto& l : eng::TakeLogLines()) lines.push_back(l);
    return lines;
  }
  bool Flag(const char* key) { return svc::RemoteConfig::DefaultInstance().GetValue(key).BooleanValue(); }

  KnownTokenInstallations* installations = nullptr;
};

// Position of the first line starting with `prefix`, or -1.
int IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  // Only the start of a line is compared, so callers can leave out the parts that vary, such as
  // times. With several matches the first one counts.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return int(i);
  return -1;
}

TEST_F(RemoteFlagsTest, SuccessfulFetchActivatesTheFlagsForLaterReadersAndLogsEachStep) {
  LocalServer server([](auto&, httplib::Response& rs, auto&) {
    rs.set_content(R"({"ad_new_resume_game": true, "ad_win_and_next": true, "native_ad": false})", "application/json");
  });
  UseServer(server);
  // The flag is off before the fetch, so its true value at the end must come from the server's
  // answer.
  EXPECT_FALSE(Flag("ad_new_resume_game"));
  auto lines = StartAndWaitFor("Remote data loaded and ready (last fetch time ");
  const char* order[] = {"Fetching data...", "stages True", "Fetch completed successfully!",
                         "remoteconfig native_ad False", "Remote data loaded and ready (last fetch time "};
  // Each line has to come strictly after the one before it. A missing line gives -1, which is
  // never greater than `last`, so it fails as well.
  int last = -1;
  for (const char* l : order) {
    const int at = IndexOf(lines, l);
    EXPECT_GT(at, last) << l;
    last = at;
  }
  const std::string& ready = lines[IndexOf(lines, "Remote data loaded")];
  EXPECT_EQ(ready.back(), '.');
  EXPECT_EQ(ready.substr(ready.size() - 2), ").");
  EXPECT_TRUE(Flag("ad_new_resume_game"));
  EXPECT_TRUE(Flag("ad_win_and_next"));
  EXPECT_FALSE(Flag("ad_win_instead_next")) << "absent reads false";
  // The log has to show that a token was received, while the loop below makes sure that the token
  // itself is in none of the lines.
  EXPECT_GE(IndexOf(lines, "remoteconfig Installations token: "), 0);
  EXPECT_TRUE(installations->forced);
  for (auto& l : lines) EXPECT_EQ(l.find(kToken), std::string::npos) << "token logged: " << l;
  EXPECT_EQ(IndexOf(lines, "Fetch failed"), -1);
}

TEST_F(RemoteFlagsTest, EachBadAnswerLeavesEveryFlagOffAndLogsTheFailure) {
  // The body is well-formed JSON, so its size is the reason to refuse it.
  const std::string big = "{\"ad_new_resume_game\": \"" + std::string(3000, 't') + "\"}";
  const std::pair<const char*, LocalServer::Handler> cases[] = {
      {"500", [](auto&, auto& rs, auto&) { rs.status = 500; rs.set_content(R"({"ad_new_resume_game": true})", "application/json"); }},
      {"garbage", [](auto&, auto& rs, auto&) { rs.set_content("ad_new_resume_game=true", "text/plain"); }},
      {"oversize", [big](auto&, auto& rs, auto&) { rs.set_content(big, "application/json"); }},
      {"time-out", [](auto&, auto& rs, LocalServer& s) {
         s.Stall(std::chrono::milliseconds(2000));
         rs.set_content(R"({"ad_new_resume_game": true})", "application/json");
       }},
  };
  for (const auto& [name, handler] : cases) {
    SCOPED_TRACE(name);
    eng::Engine::Reset();
    eng::TakeLogLines();
    LocalServer server(handler);
    UseServer(server);
    const auto started = std::chrono::steady_clock::now();
    auto lines = StartAndWaitFor("Fetch failed for unknown reason");
    // The slow server stalls for 2 s, so finishing sooner shows that the client gave up at its own
    // time limit and did not wait for the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_LT(IndexOf(lines, "Fetch encountered an error."), IndexOf(lines, "Fetch failed for unknown reason"));
    // This check is needed beside the one above: if the line were missing, its index of -1 would
    // still be less than the other.
    EXPECT_GE(IndexOf(lines, "Fetch encountered an error."), 0);
    EXPECT_EQ(IndexOf(lines, "Remote data loaded"), -1);
    // The token is asked for only after a successful fetch, so a failed one must leave no trace of
    // it.
    EXPECT_EQ(IndexOf(lines, "remoteconfig Installations token: "), -1);
    for (const char* f : {"ad_new_resume_game", "ad_win_instead_next", "ad_win_and_next", "native_ad"})
      EXPECT_FALSE(Flag(f)) << f;
  }
}

TEST_F(RemoteFlagsTest, ThrottledAnswerLogsTheEndOfTheThrottlingPeriod) {
  LocalServer server([](auto&, httplib::Response& rs, auto&) {
    rs.status = 429;
    rs.set_header("Retry-After", "600");
  });
  UseServer(server);
  // The time is noted before the request is sent, so the logged end lies a little later. The 5 s
  // allowed below cover that and the loss of fractions of a second in the log.
  const auto expectedEnd = std::chrono::system_clock::now() + std::chrono::seconds(600);
  auto lines = StartAndWaitFor("Fetch throttled until ");
  const std::string& line = lines[IndexOf(lines, "Fetch throttled until ")];
  std::tm tm{};
  std::istringstream in(line.substr(std::string("Fetch throttled until ").size()));
  in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  ASSERT_FALSE(in.fail()) << line;
  // The logged time is local, and -1 lets mktime work out whether daylight saving applies. The 0
  // from the initialiser would put the result an hour off in summer.
  tm.tm_isdst = -1;
  const auto logged = std::chrono::system_clock::from_time_t(std::mktime(&tm));
  EXPECT_LT(std::chrono::abs(logged - expectedEnd), std::chrono::seconds(5)) << line;
  EXPECT_FALSE(Flag("ad_new_resume_game"));
}

TEST_F(RemoteFlagsTest, NoUrlFailsLikeNoNetwork) {
  // Default settings carry no URL, so nothing can be fetched. The component has to report this
  // with the same two lines as a bad answer from a server.
  svc::RemoteConfig::SetDefaultInstance(std::make_unique<svc::DesktopRemoteConfig>(svc::RemoteConfigSettings{}));
  auto lines = StartAndWaitFor("Fetch failed for unknown reason");
  EXPECT_GE(IndexOf(lines, "Fetch encountered an error."), 0);
}

}  // namespace
