#pragma once
// Installations: an id for this installation of the game and short-lived auth tokens for it.
// The token is a credential: pass it on, never write it to the log or to disk.
#include <memory>
#include <string>

#include "engine/services/Task.h"

namespace eng::services {

class Installations {
 public:
  virtual ~Installations() = default;
  static Installations& DefaultInstance();
  static void SetDefaultInstance(std::unique_ptr<Installations> client);  // null: back to desktop

  // The installation's id (created and kept on disk on first use).
  virtual Task<std::string> GetIdAsync() = 0;
  // A token for this installation; forceRefresh makes a new one even if the last is still valid.
  // The task ends on a worker thread.
  virtual Task<std::string> GetTokenAsync(bool forceRefresh) = 0;
};

}  // namespace eng::services
