/*
 * Hands out one process-wide bidder, built from the service settings on first use unless another
 * was installed, and answers bid requests asynchronously. Both request kinds differ only in a
 * format string and meet in Answer, which posts a delayed callback to the main thread. Settings,
 * flags and the request count sit in a shared State block, so a pending callback can notice that
 * its bidder is gone.
 */
#include "engine/services/DesktopHeaderBidding.h"

#include <nlohmann/json.hpp>

#include "engine/services/MainThread.h"

namespace eng::services {
namespace {
std::unique_ptr<HeaderBidding>& Slot() {
  static std::unique_ptr<HeaderBidding> s;
  return s;
}
}  // namespace

std::string BidResponse::ToString() const {
  return nlohmann::json{{"slot", slotId}, {"price", price}, {"payload", payload}}.dump();
}

std::string BidError::ToString() const {
  return nlohmann::json{{"code", code}, {"message", message}}.dump();
}

HeaderBidding& HeaderBidding::Get() {
  auto& s = Slot();
  if (!s) s = std::make_unique<DesktopHeaderBidding>(ServiceSettings::Get().bidder);
  return *s;
}

// Destroys the bidder held until now, so references from an earlier Get() end here. Passing null
// makes the next Get() build the default one again.
void HeaderBidding::SetInstance(std::unique_ptr<HeaderBidding> bidder) { Slot() = std::move(bidder); }

DesktopHeaderBidding::DesktopHeaderBidding(BidderSettings settings) : s_(std::make_shared<State>()) {
  s_->settings = std::move(settings);
}

// An empty app id also undoes an earlier initialisation.
void DesktopHeaderBidding::Initialize(const std::string& appId) { s_->initialized = !appId.empty(); }

void DesktopHeaderBidding::SetMediationNetwork(const std::string& networkName) { s_->network = networkName; }

void DesktopHeaderBidding::RequestBannerBid(int width, int height, const std::string& slotId, OnSuccess ok,
                                            OnFailure fail) {
  Answer(slotId, std::to_string(width) + "x" + std::to_string(height), std::move(ok), std::move(fail));
}

void DesktopHeaderBidding::RequestInterstitialBid(const std::string& slotId, OnSuccess ok, OnFailure fail) {
  Answer(slotId, "interstitial", std::move(ok), std::move(fail));
}

void DesktopHeaderBidding::Answer(std::string slotId, std::string format, OnSuccess ok, OnFailure fail) {
  EnsureMainThreadPump();
  ++s_->requests;
  std::weak_ptr<State> weak = s_;
  PostToMainThreadAfter(s_->settings.latencySeconds, [weak, slotId, format, ok, fail] {
    // The state is read when the timer fires, not when the bid was requested: an Initialize that
    // lands within the latency still counts. If the bidder was destroyed meanwhile, neither
    // callback runs.
    auto s = weak.lock();
    if (!s) return;
    BidError e;
    if (!s->initialized) e = {1, "bidder not initialised"};
    else if (s->network.empty()) e = {2, "no receiving network named"};
    else if (slotId.empty()) e = {3, "no slot id"};
    else if (s->settings.fail) e = {204, "no bid"};
    if (e.code != 0) {
      if (fail) fail(e);
      return;
    }
    BidResponse r;
    r.slotId = slotId;
    r.price = s->settings.price;
    // With network "net" and a 320 by 50 banner this gives "net:320x50"; an interstitial gives
    // "net:interstitial".
    r.payload = s->network + ":" + format;
    if (ok) ok(r);
  });
}

}  // namespace eng::services
