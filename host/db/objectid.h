// Object ids of the drawing database.
// An id names one object for the life of its database: ids are handed out in
// increasing order and never reused, so an id kept by a reactor or a
// selection set can never come to name another object. Zero is the null id.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>

namespace host {

struct ObjectId {
  std::uint64_t value = 0;

  constexpr bool isNull() const { return value == 0; }
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(ObjectId, ObjectId) = default;
  friend constexpr auto operator<=>(ObjectId, ObjectId) = default;
};

inline constexpr ObjectId kNullId{};

} // namespace host

template <> struct std::hash<host::ObjectId> {
  std::size_t operator()(host::ObjectId id) const noexcept { return std::hash<std::uint64_t>{}(id.value); }
};
