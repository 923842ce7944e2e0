/*
 * Converts account errors to and from their string codes through one table, and sorts a backend's
 * free-text message into an error by substring tests. Both conversions scan the same table, so a
 * code that toString() writes is read back by parseAccountError(). The classifier works apart from
 * the table and never yields kNotConfigured.
 */
#include "app/sync/auth_errors.h"

#include <array>
#include <cctype>
#include <initializer_list>
#include <string>
#include <utility>

namespace velmora::sync {

namespace {

constexpr std::array<std::pair<AccountError, std::string_view>, 6> kCodes = {{
    {AccountError::kInvalidCredentials, "invalidCredentials"},
    {AccountError::kEmailInUse, "emailInUse"},
    {AccountError::kWeakPassword, "weakPassword"},
    {AccountError::kNetwork, "network"},
    {AccountError::kNotConfigured, "notConfigured"},
    {AccountError::kGeneric, "generic"},
}};

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
  for (auto w : words) {
    if (text.find(w) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string_view toString(AccountError error) {
  for (const auto& [e, name] : kCodes) {
    if (e == error) return name;
  }
  return "generic";
}

std::optional<AccountError> parseAccountError(std::string_view code) {
  for (const auto& [e, name] : kCodes) {
    if (name == code) return e;
  }
  return std::nullopt;
}

AccountError classifyAuthError(std::string_view message) {
  std::string m(message);
  // The inner cast matters: std::tolower is undefined for negative values, which non-ASCII bytes
  // are where char is signed.
  for (char& c : m) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (containsAny(m, {"invalid login", "invalid credentials"})) return AccountError::kInvalidCredentials;
  if (containsAny(m, {"already registered", "already been registered", "user already"})) {
    return AccountError::kEmailInUse;
  }
  // "password" alone is not enough: "Password should be longer" is weak, while "password missing"
  // falls through to the tests below.
  if (m.find("password") != std::string::npos && containsAny(m, {"weak", "at least", "should be"})) {
    return AccountError::kWeakPassword;
  }
  if (containsAny(m, {"network", "fetch", "failed to"})) return AccountError::kNetwork;
  return AccountError::kGeneric;
}

}  // namespace velmora::sync
