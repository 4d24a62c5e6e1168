#pragma once
// The desktop header bidder: answers every bid request after the settings' latency with a bid at
// the settings' price, or with an error when the settings say so, when it was not initialised,
// when no receiving network was named, or when the slot id is empty.
#include <memory>
#include <string>

#include "engine/services/HeaderBidding.h"
#include "engine/services/ServiceSettings.h"

namespace eng::services {

class DesktopHeaderBidding : public HeaderBidding {
 public:
  explicit DesktopHeaderBidding(BidderSettings settings);
  void Initialize(const std::string& appId) override;
  void SetMediationNetwork(const std::string& networkName) override;
  void RequestBannerBid(int width, int height, const std::string& slotId, OnSuccess ok, OnFailure fail) override;
  void RequestInterstitialBid(const std::string& slotId, OnSuccess ok, OnFailure fail) override;

  bool initialized() const { return s_->initialized; }
  const std::string& network() const { return s_->network; }
  int requests() const { return s_->requests; }

 private:
  struct State {
    BidderSettings settings;
    bool initialized = false;
    std::string network;
    int requests = 0;
  };
  void Answer(std::string slotId, std::string format, OnSuccess ok, OnFailure fail);
  std::shared_ptr<State> s_;
};

}  // namespace eng::services
