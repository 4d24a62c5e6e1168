#pragma once
// Settings of the platform services: data/services.json for the non-secret values, environment
// variables for the account values (the environment wins over the file). README lists them all.
//
//   TRUCK_ADS_SDK_KEY             mediation SDK key (environment only: it is a secret)
//   TRUCK_ADS_BANNER_ID           banner ad unit id                  ("ads.banner_id")
//   TRUCK_ADS_INTERSTITIAL_ID     interstitial ad unit id            ("ads.interstitial_id")
//   TRUCK_BIDDER_APP_ID           header-bidding application id      ("bidder.app_id")
//   TRUCK_BIDDER_BANNER_SLOT      header-bidding banner slot id      ("bidder.banner_slot")
//   TRUCK_BIDDER_INTERSTITIAL_SLOT header-bidding interstitial slot  ("bidder.interstitial_slot")
//   TRUCK_REMOTE_CONFIG_URL       remote flags document URL          ("remote_config.url")
//
// Account values are never logged; checks report them by setting name only.
#include <cstddef>
#include <functional>
#include <string>

namespace eng::services {

struct AdSettings {
  std::string sdkKey;
  std::string bannerId;
  std::string interstitialId;
  // Desktop stand-in behaviour, so loads, failures and retries can be seen and tested.
  float fillRate = 1.f;            // share of loads that fill, 0..1 (spread evenly, not random)
  float loadLatencySeconds = 1.f;  // real seconds from a load request to its answer
  int failFirstLoads = 0;          // the first N interstitial loads fail
  float initLatencySeconds = 0.2f; // real seconds from InitializeSdk to its end event
  float autoCloseSeconds = 0.f;    // an open interstitial closes itself after this (0: never)
  bool tablet = false;             // what the tablet query reports
};

struct BidderSettings {
  std::string appId;
  std::string bannerSlot;
  std::string interstitialSlot;
  float latencySeconds = 0.3f;
  bool fail = false;               // every bid request fails (to see the error hand-over)
  double price = 0.5;              // the CPM the desktop bidder offers
};

struct RemoteConfigSettings {
  std::string url;                 // empty: every fetch fails at once, as without network
  float timeoutSeconds = 5.f;      // whole request, connection to last byte
  size_t maxBytes = 16 * 1024;     // a larger answer is refused
  float defaultThrottleSeconds = 60.f;  // a 429 without a usable Retry-After
  std::string storePath;           // activated values; empty: next to the prefs file
};

struct InstallationsSettings {
  std::string idPath;              // the installation id; empty: next to the prefs file
};

struct ServiceSettings {
  AdSettings ads;
  BidderSettings bidder;
  RemoteConfigSettings remoteConfig;
  InstallationsSettings installations;

  // The settings in force: loaded from the data folder and the environment on first use.
  static const ServiceSettings& Get();
  static void Set(ServiceSettings s);  // tests, tools
  static void Reload();

  // Parses file text (may be empty) and applies the environment through getenv (nullptr:
  // std::getenv). Faults in the file are logged and leave the defaults.
  using GetEnv = std::function<const char*(const char*)>;
  static ServiceSettings Parse(const std::string& fileText, const GetEnv& getenv = nullptr);
};

// A file next to the preference store's file, or empty when the store is in memory.
std::string PathNextToPrefs(const std::string& fileName);

}  // namespace eng::services
