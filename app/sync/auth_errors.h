// Account error codes and how a backend's error message maps onto them.
#pragma once

#include <optional>
#include <string_view>

namespace velmora::sync {

enum class AccountError { kInvalidCredentials, kEmailInUse, kWeakPassword, kNetwork, kNotConfigured, kGeneric };

// "invalidCredentials", "emailInUse", … (catalogue keys "account.err." + code).
std::string_view toString(AccountError error);
std::optional<AccountError> parseAccountError(std::string_view code);

// Classifies a backend message by its words, compared in lower case, first
// match wins: "invalid login" / "invalid credentials"; "already registered" /
// "already been registered" / "user already"; "password" with "weak",
// "at least" or "should be"; "network" / "fetch" / "failed to"; else generic.
AccountError classifyAuthError(std::string_view message);

}  // namespace velmora::sync
