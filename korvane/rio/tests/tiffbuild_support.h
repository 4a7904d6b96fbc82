// Test support: hand-made TIFF files, entry by entry, in either byte order,
// with data blocks placed anywhere and IFDs chained or looped at will, for
// the cases no writer makes on purpose.
#pragma once

#include <cstdint>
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
