#include "formats/shared/iso_boxes.h"

#include <algorithm>
#include <cstring>

#include "base/byte_order.h"

namespace pixmorph {
namespace {

constexpr size_t kFullBoxHeaderBytes = 4;  // version and flags

// The header of the box at `at` in `boxes`: a 32-bit size (1: a 64-bit size follows the
// type; 0: to the end), a four-letter type. Nullopt when the header does not fit or its
// size cannot even hold it.
struct BoxHeader {
  std::string_view type;
  size_t headerBytes;
  uint64_t size;  // of the whole box, header included
};

std::optional<BoxHeader> boxHeaderAt(std::span<const uint8_t> boxes, size_t at) {
  if (boxes.size() - at < 8) return std::nullopt;
  const uint8_t* header = boxes.data() + at;
  uint64_t size = load32be(header);
  size_t headerBytes = 8;
  if (size == 1) {
    if (boxes.size() - at < 16) return std::nullopt;
    size = uint64_t{load32be(header + 8)} << 32 | load32be(header + 12);
    headerBytes = 16;
  } else if (size == 0) {
    size = boxes.size() - at;
  }
  if (size < headerBytes) return std::nullopt;
  return BoxHeader{std::string_view(reinterpret_cast<const char*>(header + 4), 4), headerBytes,
                   size};
}

// Calls `visit(body)` for each box of `type` in `boxes`, in order, until one visit returns
// true.
template <typename Visit>
bool anyBox(std::span<const uint8_t> boxes, std::string_view type, Visit&& visit) {
  size_t at = 0;
  while (boxes.size() - at >= 8) {
    const std::optional<BoxHeader> box = boxHeaderAt(boxes, at);
    if (!box || box->size > boxes.size() - at) return false;
    if (box->type == type &&
        visit(boxes.subspan(at + box->headerBytes,
                            static_cast<size_t>(box->size) - box->headerBytes)))
      return true;
    at += static_cast<size_t>(box->size);
  }
  return false;
}

// Big-endian fields read in turn; reading past the end sets `ok` false and gives 0.
struct FieldReader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool ok = true;

  uint64_t read(unsigned size) {  // 0, 1, 2, 4 or 8 bytes
    if (at > bytes.size() || bytes.size() - at < size) {
      ok = false;
      return 0;
    }
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value = value << 8 | bytes[at + i];
    at += size;
    return value;
  }
};

std::span<const uint8_t> firstBox(std::span<const uint8_t> boxes, std::string_view type) {
  std::span<const uint8_t> found;
  anyBox(boxes, type, [&](std::span<const uint8_t> body) {
    found = body;
    return true;
  });
  return found;
}

struct DerivedItem {
  uint32_t id = 0;
  bool overlay = false;  // 'iovl'; otherwise 'grid'
  bool operator<(const DerivedItem& other) const {
    return id != other.id ? id < other.id : overlay < other.overlay;
  }
  bool operator==(const DerivedItem& other) const = default;
};

// The most of an item's data that is read: enough for an overlay's 32-bit sizes.
constexpr size_t kLeadingBytes = 18;

// The items of type 'grid' or 'iovl' listed in an 'iinf' body.
std::vector<DerivedItem> derivedItems(std::span<const uint8_t> iinf) {
  std::vector<DerivedItem> items;
  if (iinf.size() < kFullBoxHeaderBytes) return items;
  const size_t countBytes = iinf[0] == 0 ? 2 : 4;
  if (iinf.size() < kFullBoxHeaderBytes + countBytes) return items;
  const std::span<const uint8_t> entries = iinf.subspan(kFullBoxHeaderBytes + countBytes);
  anyBox(entries, "infe", [&](std::span<const uint8_t> infe) {
    FieldReader fields{infe};
    const uint64_t version = fields.read(1);
    fields.read(3);
    if (version < 2) return false;  // no item type in these
    const auto id = static_cast<uint32_t>(fields.read(version == 2 ? 2 : 4));
    fields.read(2);  // protection index
    if (!fields.ok || infe.size() - fields.at < 4) return false;
    const uint8_t* type = infe.data() + fields.at;
    if (std::memcmp(type, "grid", 4) == 0) items.push_back({id, false});
    if (std::memcmp(type, "iovl", 4) == 0) items.push_back({id, true});
    return false;
  });
  std::sort(items.begin(), items.end());
  items.erase(std::unique(items.begin(), items.end()), items.end());
  return items;
}

struct Extent {
  uint64_t offset = 0;
  uint64_t length = 0;  // 0: to the end
};

struct ItemLocation {
  uint64_t construction = 0;  // 0: in the file, 1: in 'idat'
  uint64_t dataReference = 0;
  std::vector<Extent> extents;
};

// The locations of `items` in an 'iloc' body, in their order: nullopt for one that is not
// listed (or for all, when the box is not one this reads). One pass over the box.
std::vector<std::optional<ItemLocation>> locate(std::span<const uint8_t> iloc,
                                                const std::vector<DerivedItem>& items) {
  std::vector<std::optional<ItemLocation>> locations(items.size());
  std::vector<std::pair<uint32_t, size_t>> wanted;  // item ID, index in `items`
  for (size_t i = 0; i < items.size(); ++i) wanted.emplace_back(items[i].id, i);
  std::sort(wanted.begin(), wanted.end());

  FieldReader fields{iloc};
  const uint64_t version = fields.read(1);
  fields.read(3);
  const uint64_t sizes = fields.read(1), moreSizes = fields.read(1);
  const auto offsetSize = unsigned(sizes >> 4), lengthSize = unsigned(sizes & 15);
  const auto baseOffsetSize = unsigned(moreSizes >> 4);
  const unsigned indexSize = version == 1 || version == 2 ? unsigned(moreSizes & 15) : 0;
  auto valid = [](unsigned size) { return size == 0 || size == 4 || size == 8; };
  if (!valid(offsetSize) || !valid(lengthSize) || !valid(baseOffsetSize) || !valid(indexSize) ||
      version > 2)
    return locations;
  const uint64_t count = fields.read(version < 2 ? 2 : 4);
  for (uint64_t i = 0; i < count && fields.ok; ++i) {
    ItemLocation location;
    const auto id = static_cast<uint32_t>(fields.read(version < 2 ? 2 : 4));
    const auto match = std::lower_bound(wanted.begin(), wanted.end(), std::pair{id, size_t{0}});
    const bool isWanted = match != wanted.end() && match->first == id;
    if (version == 1 || version == 2) location.construction = fields.read(2) & 15;
    location.dataReference = fields.read(2);
    const uint64_t baseOffset = fields.read(baseOffsetSize);
    const uint64_t extents = fields.read(2);
    for (uint64_t e = 0; e < extents && fields.ok; ++e) {
      fields.read(indexSize);
      const uint64_t offset = fields.read(offsetSize);
      const uint64_t length = fields.read(lengthSize);
      // Each extent holds a byte at least (none: to the end), so these are enough.
      if (isWanted && location.extents.size() < kLeadingBytes)
        location.extents.push_back({baseOffset + offset, length});
    }
    if (!fields.ok || !isWanted) continue;
    // The first entry for an ID counts; every item listed twice in `items` gets it.
    for (auto at = match; at != wanted.end() && at->first == id; ++at)
      if (!locations[at->second]) locations[at->second] = location;
  }
  return locations;
}

// The first bytes of the item's data, up to `wanted`, or nullopt when they lie where
// this does not look (another file, another item) or outside their container.
std::optional<std::vector<uint8_t>> leadingData(const ItemLocation& location,
                                                std::span<const uint8_t> file,
                                                std::span<const uint8_t> idat, size_t wanted) {
  if (location.dataReference != 0 || location.construction > 1) return std::nullopt;
  const std::span<const uint8_t> container = location.construction == 0 ? file : idat;
  std::vector<uint8_t> data;
  for (const Extent& extent : location.extents) {
    if (data.size() >= wanted) break;
    if (extent.offset > container.size()) return std::nullopt;
    const uint64_t available = container.size() - extent.offset;
    if (extent.length > available) return std::nullopt;
    const uint64_t length = extent.length == 0 ? available : extent.length;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(length, wanted - data.size()));
    const auto* from = container.data() + extent.offset;
    data.insert(data.end(), from, from + take);
  }
  return data;
}

// The canvas a grid's or an overlay's data declares: sizes of 16 bits, or of 32 when
// bit 0 of the flags is set, after four bytes (grid: version, flags, rows and columns
// less one) or ten (overlay: version, flags and a fill colour of four 16-bit values).
std::optional<CanvasSize> declaredCanvas(const std::vector<uint8_t>& data, size_t sizesAt) {
  if (data.size() < 2) return std::nullopt;
  FieldReader fields{data, sizesAt};
  const unsigned size = (data[1] & 1) ? 4 : 2;
  CanvasSize canvas;
  canvas.width = static_cast<uint32_t>(fields.read(size));
  canvas.height = static_cast<uint32_t>(fields.read(size));
  if (!fields.ok) return std::nullopt;
  return canvas;
}

}  // namespace

std::optional<std::vector<CanvasSize>> derivedImageCanvases(std::span<const uint8_t> file) {
  std::vector<CanvasSize> canvases;
  const std::span<const uint8_t> meta = firstBox(file, "meta");
  if (meta.size() < kFullBoxHeaderBytes) return canvases;
  const std::span<const uint8_t> boxes = meta.subspan(kFullBoxHeaderBytes);
  const std::vector<DerivedItem> items = derivedItems(firstBox(boxes, "iinf"));
  if (items.empty()) return canvases;
  const std::span<const uint8_t> iloc = firstBox(boxes, "iloc");
  const std::span<const uint8_t> idat = firstBox(boxes, "idat");
  const std::vector<std::optional<ItemLocation>> locations = locate(iloc, items);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!locations[i]) return std::nullopt;
    const std::optional<std::vector<uint8_t>> data =
        leadingData(*locations[i], file, idat, kLeadingBytes);
    if (!data) return std::nullopt;
    if (const std::optional<CanvasSize> canvas = declaredCanvas(*data, items[i].overlay ? 10 : 4))
      canvases.push_back(*canvas);
  }
  return canvases;
}

bool hasItemProperty(std::span<const uint8_t> file, std::string_view type) {
  if (type.size() != 4) return false;
  return anyBox(file, "meta", [&](std::span<const uint8_t> meta) {
    if (meta.size() < kFullBoxHeaderBytes) return false;
    return anyBox(meta.subspan(kFullBoxHeaderBytes), "iprp", [&](std::span<const uint8_t> iprp) {
      return anyBox(iprp, "ipco", [&](std::span<const uint8_t> ipco) {
        return anyBox(ipco, type, [](std::span<const uint8_t>) { return true; });
      });
    });
  });
}

bool hasBrand(std::span<const uint8_t> head, std::span<const std::string_view> brands) {
  // The major brand and the minor version at least.
  if (head.size() < 16) return false;
  const std::optional<BoxHeader> ftyp = boxHeaderAt(head, 0);
  if (!ftyp || ftyp->type != "ftyp") return false;
  const size_t end = static_cast<size_t>(std::min<uint64_t>(ftyp->size, head.size()));
  for (size_t at = ftyp->headerBytes; at + 4 <= end; at += 4) {
    if (at == ftyp->headerBytes + 4) continue;  // the minor version
    const std::string_view brand(reinterpret_cast<const char*>(head.data() + at), 4);
    if (std::find(brands.begin(), brands.end(), brand) != brands.end()) return true;
  }
  return false;
}

}  // namespace pixmorph
