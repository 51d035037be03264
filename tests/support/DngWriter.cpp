/*
 * Builds a complete little-endian DNG file in memory from a picture. Small helpers turn each value
 * into a directory entry with its bytes already in file order; dngBytes sorts the entries by tag
 * and lays out the header, the directory, the longer values and the samples. The position of the
 * samples is known only after the longer values are placed, so it is written as 0 and filled in
 * afterwards. The caller must supply width * height samples for a mosaic and three times as many
 * otherwise, since the count is not compared with the size.
 */
#include "tests/support/DngWriter.h"

#include <algorithm>
#include <cmath>

namespace testing_support {
namespace {

// The numbers are the TIFF field type codes and go into the file as they are.
enum Type : std::uint16_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, SRational = 10 };

struct Entry {
  std::uint16_t tag;
  Type type;
  // Counts values, not bytes: one rational is a count of 1 and takes eight bytes.
  std::uint32_t count;
  std::vector<std::uint8_t> value;  // little-endian, as stored
};

// Only the low 16 bits are kept, so a larger value loses its upper part.
void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v & 0xFF));
  out.push_back(std::uint8_t((v >> 8) & 0xFF));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

Entry shorts(std::uint16_t tag, std::vector<std::uint32_t> values) {
  Entry e{tag, Short, std::uint32_t(values.size()), {}};
  for (std::uint32_t v : values) put16(e.value, v);
  return e;
}
Entry longs(std::uint16_t tag, std::vector<std::uint32_t> values) {
  Entry e{tag, Long, std::uint32_t(values.size()), {}};
  for (std::uint32_t v : values) put32(e.value, v);
  return e;
}
Entry bytes(std::uint16_t tag, std::vector<std::uint8_t> values) { return {tag, Byte, std::uint32_t(values.size()), values}; }
// TIFF text ends with a zero byte that is part of the count: "Orvane" has a count of 7.
Entry text(std::uint16_t tag, const std::string& s) {
  Entry e{tag, Ascii, std::uint32_t(s.size() + 1), {s.begin(), s.end()}};
  e.value.push_back(0);
  return e;
}
// Fractions over 10000, signed or not.
Entry rationals(std::uint16_t tag, Type type, const std::vector<double>& values) {
  Entry e{tag, type, std::uint32_t(values.size()), {}};
  for (double v : values) {
    // Rounded to four decimals: 0.5 becomes 5000 / 10000. A negative value keeps its sign only as
    // two's complement, so it needs the signed type.
    put32(e.value, std::uint32_t(std::int32_t(std::lround(v * 10000))));
    put32(e.value, 10000);
  }
  return e;
}

}  // namespace

std::vector<std::uint8_t> dngBytes(const DngPicture& p) {
  const std::uint32_t channels = p.mosaic ? 1 : 3;
  const std::uint32_t stripBytes = std::uint32_t(p.samples.size() * 2);
  std::vector<Entry> entries = {
      longs(254, {0}),
      longs(256, {std::uint32_t(p.width)}),
      longs(257, {std::uint32_t(p.height)}),
      shorts(258, std::vector<std::uint32_t>(channels, 16)),
      shorts(259, {1}),
      shorts(262, {p.mosaic ? 32803u : 34892u}),  // CFA or LinearRaw
      text(271, p.make),
      text(272, p.model),
      longs(273, {0}),  // the strip's offset, set below
      shorts(274, {std::uint32_t(p.orientation)}),
      shorts(277, {channels}),
      longs(278, {std::uint32_t(p.height)}),
      longs(279, {stripBytes}),
      shorts(284, {1}),
      bytes(50706, {1, 4, 0, 0}),
      text(50708, p.make + " " + p.model),
      longs(50717, {65535}),
      rationals(50721, SRational, {p.colorMatrix1.begin(), p.colorMatrix1.end()}),
      rationals(50728, Rational, {p.asShotNeutral.begin(), p.asShotNeutral.end()}),
      shorts(50778, {21}),  // D65
  };
  if (p.mosaic) {
    entries.push_back(shorts(33421, {2, 2}));
    entries.push_back(bytes(33422, {0, 1, 1, 2}));  // RGGB
  }
  if (p.defaultCrop) {
    const auto& c = *p.defaultCrop;
    entries.push_back(longs(50719, {std::uint32_t(c[0]), std::uint32_t(c[1])}));
    entries.push_back(longs(50720, {std::uint32_t(c[2]), std::uint32_t(c[3])}));
  }
  // TIFF wants the tags in ascending order, and the optional entries were appended behind higher
  // ones.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

  // Header, the one directory, the values that do not fit in an entry, then the strip.
  const std::uint32_t directoryBytes = 2 + 12 * std::uint32_t(entries.size()) + 4;
  // Where the longer values begin, counted from the start of the file. A mosaic without a crop has
  // 22 entries: 8 + 2 + 12 * 22 + 4 = 278.
  const std::uint32_t extra = 8 + directoryBytes;
  std::vector<std::uint8_t> out = {'I', 'I', 42, 0};
  put32(out, 8);
  put16(out, std::uint32_t(entries.size()));
  std::vector<std::uint8_t> extras;
  for (const Entry& e : entries) {
    put16(out, e.tag);
    put16(out, e.type);
    put32(out, e.count);
    if (e.tag == 273) {
      put32(out, 0);  // patched once the extras' size is known
    } else if (e.value.size() <= 4) {
      // A value of up to four bytes stands in the entry itself, at the front of the field, with
      // zeros behind it.
      std::vector<std::uint8_t> v = e.value;
      v.resize(4, 0);
      out.insert(out.end(), v.begin(), v.end());
    } else {
      if (extras.size() & 1) extras.push_back(0);  // values start on a word boundary
      put32(out, extra + std::uint32_t(extras.size()));
      extras.insert(extras.end(), e.value.begin(), e.value.end());
    }
  }
  put32(out, 0);  // no further directory
  // The directory's end is even, so an even length here makes the samples start on an even offset
  // too.
  if (extras.size() & 1) extras.push_back(0);
  out.insert(out.end(), extras.begin(), extras.end());
  const std::uint32_t strip = std::uint32_t(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].tag == 273) {
      // Skips the header, the entry count and the entries before this one, then this entry's tag,
      // type and count (2 + 2 + 4 bytes), to reach its value field.
      const std::size_t at = 8 + 2 + 12 * i + 8;
      out[at] = std::uint8_t(strip & 0xFF), out[at + 1] = std::uint8_t((strip >> 8) & 0xFF);
      out[at + 2] = std::uint8_t((strip >> 16) & 0xFF), out[at + 3] = std::uint8_t(strip >> 24);
    }
  for (std::uint16_t s : p.samples) put16(out, s);
  return out;
}

}  // namespace testing_support
