// Records that tests and the window read back, kept bounded: a session that
// moves the cursor for hours must not grow without limit, so when a record
// is full its older half is dropped.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace host {

inline constexpr std::size_t kMaxRecords = 4096;

template <class T> void appendBounded(std::vector<T> &records, T item) {
  if (records.size() >= kMaxRecords)
    records.erase(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(kMaxRecords / 2));
  records.push_back(std::move(item));
}

} // namespace host
