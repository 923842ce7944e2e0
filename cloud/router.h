// Maps one request to its service and turns every failure into an error
// answer; nothing a client sends can make Handle throw.
// Thread-safe: called from the request workers at once.
#pragma once

#include "cloud/accounts.h"
#include "cloud/api_types.h"
#include "cloud/bucket.h"
#include "cloud/config.h"
#include "cloud/rows.h"

namespace velmora::cloud {

class Router {
 public:
  Router(const Config& config, Accounts& accounts, Rows& rows, Bucket& bucket)
      : config_(config), accounts_(accounts), rows_(rows), bucket_(bucket) {}

  ApiResponse Handle(const ApiRequest& request) noexcept;
  // For open event streams: whether their access token still holds.
  bool StreamStillAuthorized(const std::string& access_token) noexcept;

 private:
  ApiResponse Dispatch(const ApiRequest& request);
  ApiResponse Auth(const ApiRequest& request);
  ApiResponse Rest(const ApiRequest& request);
  ApiResponse Storage(const ApiRequest& request);
  ApiResponse Realtime(const ApiRequest& request);

  const Config& config_;
  Accounts& accounts_;
  Rows& rows_;
  Bucket& bucket_;
};

}  // namespace velmora::cloud
