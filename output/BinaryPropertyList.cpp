/*
 * Turns a Value tree into the bytes of a binary property list in two passes. Writer::add first
 * flattens the tree depth first into numbered objects, and write then emits the header, the
 * objects, the offset table and the trailer. Two passes are needed because the width of an object
 * reference depends on how many objects there are, which is known only once the whole tree has
 * been walked.
 */
#include "output/BinaryPropertyList.h"

#include <bit>
#include <cstring>
#include <map>
#include <stdexcept>

namespace orvane::plist {
namespace {

void appendBigEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(std::uint8_t(value >> (8 * i)));
}

int bytesFor(std::uint64_t value) {
  // Widths are powers of two because integer markers store the width as its base-two logarithm:
  // 255 takes one byte, 256 two, 65536 four.
  if (value <= 0xFF) return 1;
  if (value <= 0xFFFF) return 2;
  if (value <= 0xFFFFFFFFu) return 4;
  return 8;
}

int log2Bytes(int bytes) { return bytes == 1 ? 0 : bytes == 2 ? 1 : bytes == 4 ? 2 : 3; }

// Objects in the order they are written; each container refers to its members by index.
class Writer {
 public:
  std::vector<std::uint8_t> write(const Value& root) {
    add(root);
    // Taken from the count, so 256 objects get two-byte references although the highest index,
    // 255, would fit in one.
    const int refSize = bytesFor(objects_.size());
    std::vector<std::uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<std::uint64_t> offsets;
    for (const Object& o : objects_) {
      offsets.push_back(out.size());
      out.insert(out.end(), o.bytes.begin(), o.bytes.end());
      for (std::size_t r : o.refs) appendBigEndian(out, r, refSize);
    }
    const std::uint64_t tableOffset = out.size();
    // Objects all start before the table, so a width that holds the table's own offset holds
    // theirs too.
    const int offsetSize = bytesFor(tableOffset);
    for (std::uint64_t offset : offsets) appendBigEndian(out, offset, offsetSize);
    out.insert(out.end(), 6, 0);  // unused, then the sort version
    out.push_back(std::uint8_t(offsetSize));
    out.push_back(std::uint8_t(refSize));
    appendBigEndian(out, objects_.size(), 8);
    appendBigEndian(out, 0, 8);  // the top object is the first
    appendBigEndian(out, tableOffset, 8);
    return out;
  }

 private:
  struct Object {
    std::vector<std::uint8_t> bytes;  // the marker and the inline content
    std::vector<std::size_t> refs;    // object references after it
  };

  static void appendMarkerWithCount(std::vector<std::uint8_t>& bytes, std::uint8_t kind, std::size_t count) {
    // The low four bits hold counts up to 14; 15 signals that an integer object with the count
    // follows. An array of 14 starts with 0xAE, a string of 20 characters with 0x5F 0x10 0x14.
    if (count < 15) {
      bytes.push_back(std::uint8_t(kind | count));
      return;
    }
    bytes.push_back(std::uint8_t(kind | 0x0F));
    const int n = bytesFor(count);
    bytes.push_back(std::uint8_t(0x10 | log2Bytes(n)));
    appendBigEndian(bytes, count, n);
  }

  std::size_t add(const Value& value) {
    if (const auto* s = std::get_if<std::string>(&value.v)) {
      if (auto found = strings_.find(*s); found != strings_.end()) return found->second;
    }
    const std::size_t index = objects_.size();
    // Reserves the index before members are added, which keeps the root at 0. The object is built
    // in a local and stored at the end, because the recursive calls may reallocate objects_.
    objects_.emplace_back();
    Object o;
    if (const auto* i = std::get_if<std::int64_t>(&value.v)) {
      // Negative integers take eight bytes, as the format reads shorter ones as unsigned.
      const int n = *i < 0 ? 8 : bytesFor(std::uint64_t(*i));
      o.bytes.push_back(std::uint8_t(0x10 | log2Bytes(n)));
      appendBigEndian(o.bytes, std::uint64_t(*i), n);
    } else if (const auto* d = std::get_if<double>(&value.v)) {
      o.bytes.push_back(0x23);
      appendBigEndian(o.bytes, std::bit_cast<std::uint64_t>(*d), 8);
    } else if (const auto* s = std::get_if<std::string>(&value.v)) {
      for (unsigned char c : *s)
        if (c > 0x7F) throw std::invalid_argument("property-list strings here are ASCII");
      appendMarkerWithCount(o.bytes, 0x50, s->size());
      o.bytes.insert(o.bytes.end(), s->begin(), s->end());
      strings_[*s] = index;
    } else if (const auto* u = std::get_if<Uid>(&value.v)) {
      const int n = bytesFor(u->value);
      // UID markers hold the byte count less one, not its logarithm: four bytes give 0x83.
      o.bytes.push_back(std::uint8_t(0x80 | (n - 1)));
      appendBigEndian(o.bytes, u->value, n);
    } else if (const auto* a = std::get_if<std::shared_ptr<Array>>(&value.v)) {
      appendMarkerWithCount(o.bytes, 0xA0, (*a)->size());
      for (const Value& member : **a) o.refs.push_back(add(member));
    } else if (const auto* dict = std::get_if<std::shared_ptr<Dictionary>>(&value.v)) {
      appendMarkerWithCount(o.bytes, 0xD0, (*dict)->size());
      // The format wants the references to all keys first, then those to the values in the same
      // order.
      std::vector<std::size_t> values;
      for (const auto& [key, member] : **dict) {
        o.refs.push_back(add(string(key)));
        values.push_back(add(member));
      }
      o.refs.insert(o.refs.end(), values.begin(), values.end());
    }
    objects_[index] = std::move(o);
    return index;
  }

  std::vector<Object> objects_;
  std::map<std::string, std::size_t> strings_;
};

}  // namespace

std::vector<std::uint8_t> encodeBinary(const Value& root) { return Writer().write(root); }

}  // namespace orvane::plist
