// TriState<T>: a record field that may be absent, null, or hold a value.
//
// Stored rows, backup files and sync rows distinguish a member that is missing
// from one that is JSON null (`kind`, `dueHasTime`, `updatedAt`, `deletedAt`,
// `statusColors`, `canvas`, `dateKey`, ...). Records keep that difference with
// this type so that read -> write gives back the same members.
//
//   TriState<int64_t> a;             // absent (the default)
//   TriState<int64_t> b = nullptr;   // null
//   TriState<int64_t> c = 42;        // value
//
// Fields that are "T or null" and always written use std::optional<T> instead
// (nullopt = null).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace velmora::store {

template <typename T>
class TriState {
 public:
  enum class State : uint8_t { kAbsent, kNull, kValue };

  TriState() = default;                                    // absent
  TriState(std::nullptr_t) : state_(State::kNull) {}       // NOLINT: null
  TriState(T value) : state_(State::kValue), value_(std::move(value)) {}  // NOLINT
  // So that `TriState<std::string> k = "2026-03-14";` reads naturally.
  TriState(const char* value)  // NOLINT
    requires std::is_same_v<T, std::string>
      : state_(State::kValue), value_(std::string(value)) {}
  // From an optional: nullopt means null (not absent).
  static TriState FromOptional(std::optional<T> v) { return v ? TriState(std::move(*v)) : TriState(nullptr); }
  static TriState Absent() { return TriState(); }
  static TriState Null() { return TriState(nullptr); }

  State state() const { return state_; }
  bool isAbsent() const { return state_ == State::kAbsent; }
  bool isNull() const { return state_ == State::kNull; }
  bool hasValue() const { return state_ == State::kValue; }
  // Written to JSON at all (null or a value).
  bool isPresent() const { return state_ != State::kAbsent; }
  // Absent or null: "no value" in meaning.
  bool isNullish() const { return state_ != State::kValue; }
  explicit operator bool() const { return hasValue(); }

  // REQUIRES: hasValue()
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  // nullptr unless hasValue().
  const T* get() const { return hasValue() ? &*value_ : nullptr; }
  T valueOr(T fallback) const { return hasValue() ? *value_ : std::move(fallback); }
  // The value, or nullopt for absent and null alike.
  std::optional<T> asOptional() const { return hasValue() ? value_ : std::nullopt; }

  void reset() { state_ = State::kAbsent; value_.reset(); }  // make absent
  void setNull() { state_ = State::kNull; value_.reset(); }
  void set(T v) { state_ = State::kValue; value_ = std::move(v); }

  bool operator==(const TriState& o) const { return state_ == o.state_ && value_ == o.value_; }

 private:
  State state_ = State::kAbsent;
  std::optional<T> value_;  // engaged exactly when state_ == kValue
};

}  // namespace velmora::store
