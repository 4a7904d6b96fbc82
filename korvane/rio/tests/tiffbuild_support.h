// Test support: hand-made TIFF files, entry by entry, in either byte order,
// with data blocks placed anywhere and IFDs chained or looped at will, for
// the cases no writer makes on purpose.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tiffbuild {

using Bytes = std::vector<uint8_t>;

class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian = false) : big_(bigEndian) {
    bytes_ = {uint8_t(big_ ? 'M' : 'I'), uint8_t(big_ ? 'M' : 'I')};
    put16(bytes_, 42);
    put32(bytes_, 0);
  }

  // Appends bytes anywhere in the file; their offset.
  uint32_t data(const Bytes& b) {
    uint32_t at = uint32_t(bytes_.size());
    bytes_.insert(bytes_.end(), b.begin(), b.end());
    return at;
  }

  // An entry with its values encoded by type (BYTE/ASCII one byte each,
  // SHORT, LONG, RATIONAL as numerator/denominator pairs); values that do
  // not fit the field go to the data area.
  void entry(uint16_t tag, uint16_t type, const std::vector<uint32_t>& values, int32_t count = -1) {
    Bytes v;
    for (uint32_t x : values) {
      if (type == 1 || type == 2) v.push_back(uint8_t(x));
      else if (type == 3) put16(v, uint16_t(x));
      else put32(v, x);
    }
    uint32_t n = count >= 0 ? uint32_t(count) : type == 5 ? uint32_t(values.size() / 2) : uint32_t(values.size());
    if (v.size() <= 4) {
      v.resize(4, 0);
      raw(tag, type, n, v);
    } else {
      Bytes field;
      put32(field, data(v));
      raw(tag, type, n, field);
    }
  }

  void text(uint16_t tag, const std::string& s) {
    std::vector<uint32_t> v(s.begin(), s.end());
    v.push_back(0);
    entry(tag, 2, v);
  }

  // An entry whose 4-byte field is given as it stands in the file.
  void raw(uint16_t tag, uint16_t type, uint32_t count, const Bytes& field) {
    Bytes e;
    put16(e, tag);
    put16(e, type);
    put32(e, count);
    e.insert(e.end(), field.begin(), field.end());
    e.resize(12, 0);
    entries_.push_back(e);
  }

  // Writes the IFD of the entries given so far and links it from the last
  // page (or the header); its offset.
  uint32_t page() {
    if (bytes_.size() & 1) bytes_.push_back(0);
    uint32_t at = uint32_t(bytes_.size());
    patch32(link_, at);
    put16(bytes_, uint16_t(entries_.size()));
    for (const Bytes& e : entries_) bytes_.insert(bytes_.end(), e.begin(), e.end());
    link_ = uint32_t(bytes_.size());
    put32(bytes_, 0);
    entries_.clear();
    return at;
  }

  // Points the last page's next-IFD field at `ifd` (a loop when it is earlier).
  void linkLastTo(uint32_t ifd) { patch32(link_, ifd); }

  const Bytes& bytes() const { return bytes_; }
  bool bigEndian() const { return big_; }

  void put16(Bytes& b, uint16_t v) const {
    if (big_) b.insert(b.end(), {uint8_t(v >> 8), uint8_t(v)});
    else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)});
  }
  void put32(Bytes& b, uint32_t v) const {
    if (big_) b.insert(b.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
    else b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
  }
  void patch32(uint32_t at, uint32_t v) {
    Bytes b;
    put32(b, v);
    std::copy(b.begin(), b.end(), bytes_.begin() + at);
  }

 private:
  bool big_;
  Bytes bytes_;
  std::vector<Bytes> entries_;
  uint32_t link_ = 4;
};

// The usual entries of a bi-level page of uncompressed strips (rows per strip
// `rps`, 0 for none), each strip's bytes given; the strips are placed before
// the IFD.
inline void stripPage(TiffBuilder& t, uint32_t columns, uint32_t rows, uint32_t rps,
                      const std::vector<Bytes>& strips, uint32_t compression = 1) {
  std::vector<uint32_t> offsets, counts;
  for (const Bytes& s : strips) {
    offsets.push_back(t.data(s));
    counts.push_back(uint32_t(s.size()));
  }
  t.entry(256, 4, {columns});
  t.entry(257, 4, {rows});
  t.entry(258, 3, {1});
  t.entry(259, 3, {compression});
  t.entry(262, 3, {0});
  t.entry(273, 4, offsets);
  if (rps) t.entry(278, 4, {rps});
  t.entry(279, 4, counts);
}

}  // namespace tiffbuild

namespace tiffbuild {

// An IFD as a test reads it back: tag -> type, count and values (BYTE, ASCII,
// SHORT, LONG one number each; RATIONAL numerator then denominator).
struct ParsedEntry {
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t valueField = 0;
  std::vector<uint32_t> values;
};

struct ParsedIfd {
  uint32_t offset = 0;
  uint32_t next = 0;
  std::vector<uint16_t> order;
  std::map<uint16_t, ParsedEntry> entries;
  bool has(uint16_t tag) const { return entries.count(tag) != 0; }
  const ParsedEntry& at(uint16_t tag) const { return entries.at(tag); }
};

inline std::vector<ParsedIfd> parseTiff(const Bytes& b) {
  std::vector<ParsedIfd> out;
  if (b.size() < 8) return out;
  const bool big = b[0] == 'M';
  auto u16 = [&](size_t at) -> uint32_t {
    if (at + 2 > b.size()) return 0;
    return big ? uint32_t(b[at] << 8 | b[at + 1]) : uint32_t(b[at + 1] << 8 | b[at]);
  };
  auto u32 = [&](size_t at) -> uint32_t {
    if (at + 4 > b.size()) return 0;
    return big ? (u16(at) << 16 | u16(at + 2)) : (u16(at + 2) << 16 | u16(at));
  };
  for (uint32_t ifd = u32(4); ifd != 0 && ifd < b.size() && out.size() < 100;) {
    ParsedIfd p;
    p.offset = ifd;
    uint32_t n = u16(ifd);
    for (uint32_t i = 0; i < n; ++i) {
      size_t e = ifd + 2 + 12 * i;
      ParsedEntry pe;
      uint16_t tag = uint16_t(u16(e));
      pe.type = uint16_t(u16(e + 2));
      pe.count = u32(e + 4);
      pe.valueField = u32(e + 8);
      uint32_t size = pe.type == 3 ? 2 : pe.type == 4 ? 4 : pe.type == 5 ? 8 : 1;
      size_t at = uint64_t(pe.count) * size <= 4 ? e + 8 : pe.valueField;
      for (uint32_t k = 0; k < pe.count && k < 100000; ++k) {
        if (pe.type == 3) pe.values.push_back(u16(at + 2 * k));
        else if (pe.type == 4) pe.values.push_back(u32(at + 4 * k));
        else if (pe.type == 5) {
          pe.values.push_back(u32(at + 8 * k));
          pe.values.push_back(u32(at + 8 * k + 4));
        } else pe.values.push_back(at + k < b.size() ? b[at + k] : 0);
      }
      p.order.push_back(tag);
      p.entries[tag] = pe;
    }
    p.next = u32(ifd + 2 + 12 * n);
    ifd = p.next;
    out.push_back(p);
  }
  return out;
}

}  // namespace tiffbuild
