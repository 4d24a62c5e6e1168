#pragma once
// Header bidding: asks a second ad source for a bid before the mediation loads an ad, and hands
// the answer (or the error) to the mediation as a local extra parameter. Callbacks on the main
// thread.
#include <functional>
#include <memory>
#include <string>

namespace eng::services {

struct BidResponse {
  std::string slotId;
  double price = 0;       // CPM in the account's currency
  std::string payload;    // opaque text the mediation network reads
  std::string ToString() const;  // the text handed to the mediation
};

struct BidError {
  int code = 0;
  std::string message;
  std::string ToString() const;
};

class HeaderBidding {
 public:
  virtual ~HeaderBidding() = default;
  static HeaderBidding& Get();
  static void SetInstance(std::unique_ptr<HeaderBidding> bidder);  // null: back to desktop

  virtual void Initialize(const std::string& appId) = 0;
  // The mediation network that receives the bids (its name, e.g. "max").
  virtual void SetMediationNetwork(const std::string& networkName) = 0;

  using OnSuccess = std::function<void(const BidResponse&)>;
  using OnFailure = std::function<void(const BidError&)>;
  virtual void RequestBannerBid(int width, int height, const std::string& slotId, OnSuccess ok,
                                OnFailure fail) = 0;
  virtual void RequestInterstitialBid(const std::string& slotId, OnSuccess ok, OnFailure fail) = 0;
};

}  // namespace eng::services
