#include "formats/shared/xmp_edit.h"

#include <cctype>
#include <optional>
#include <string>

namespace pixmorph {
namespace {

constexpr std::string_view kTiffNamespace = "http://ns.adobe.com/tiff/1.0/";
constexpr std::string_view kExifNamespace = "http://ns.adobe.com/exif/1.0/";
constexpr std::string_view kIptcExtNamespace = "http://iptc.org/std/Iptc4xmpExt/2008-02-29/";

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
         c == ':';
}

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The prefix that an xmlns declaration binds to `uri`, or `usual` when none does.
std::string prefixOf(std::string_view xmp, std::string_view uri, std::string_view usual) {
  for (size_t at = xmp.find("xmlns:"); at != std::string_view::npos;
       at = xmp.find("xmlns:", at + 6)) {
    size_t end = at + 6;
    while (end < xmp.size() && isNameChar(xmp[end])) ++end;
    const std::string_view prefix = xmp.substr(at + 6, end - at - 6);
    size_t q = end;
    while (q < xmp.size() && (isSpace(xmp[q]) || xmp[q] == '=')) ++q;
    if (q >= xmp.size() || (xmp[q] != '"' && xmp[q] != '\'')) continue;
    const size_t close = xmp.find(xmp[q], q + 1);
    if (close == std::string_view::npos) break;
    if (xmp.substr(q + 1, close - q - 1) == uri) return std::string(prefix);
  }
  return std::string(usual);
}

// A property found in the text: where it stands whole, and where its value does.
struct Property {
  size_t begin, end;            // the attribute (with the blank before it) or the element
  size_t valueBegin, valueEnd;  // its text; empty for an element with structure inside
};

// The next property from `from` whose name is `prefix:` followed by `local` (exactly, or
// as the start of the local name with `startsWith`).
std::optional<Property> nextProperty(std::string_view xmp, size_t from, std::string_view prefix,
                                     std::string_view local, bool startsWith) {
  const std::string head = std::string(prefix) + ":" + std::string(local);
  for (size_t at = xmp.find(head, from); at != std::string_view::npos;
       at = xmp.find(head, at + 1)) {
    if (at == 0) continue;
    size_t nameEnd = at + head.size();
    if (startsWith)
      while (nameEnd < xmp.size() && isNameChar(xmp[nameEnd])) ++nameEnd;
    else if (nameEnd < xmp.size() && isNameChar(xmp[nameEnd]))
      continue;
    const std::string_view name = xmp.substr(at, nameEnd - at);
    const char before = xmp[at - 1];
    if (before == '<') {
      const size_t gt = xmp.find('>', nameEnd);
      if (gt == std::string_view::npos) return std::nullopt;
      if (xmp[gt - 1] == '/') return Property{at - 1, gt + 1, gt, gt};
      const std::string close = "</" + std::string(name) + ">";
      const size_t closeAt = xmp.find(close, gt + 1);
      if (closeAt == std::string_view::npos) return std::nullopt;
      const std::string_view inside = xmp.substr(gt + 1, closeAt - gt - 1);
      const bool text = inside.find('<') == std::string_view::npos;
      return Property{at - 1, closeAt + close.size(), text ? gt + 1 : gt, text ? closeAt : gt};
    }
    if (!isSpace(before)) continue;
    size_t q = nameEnd;
    while (q < xmp.size() && isSpace(xmp[q])) ++q;
    if (q >= xmp.size() || xmp[q] != '=') continue;
    ++q;
    while (q < xmp.size() && isSpace(xmp[q])) ++q;
    if (q >= xmp.size() || (xmp[q] != '"' && xmp[q] != '\'')) continue;
    const size_t closeQuote = xmp.find(xmp[q], q + 1);
    if (closeQuote == std::string_view::npos) return std::nullopt;
    return Property{at - 1, closeQuote + 1, q + 1, closeQuote};
  }
  return std::nullopt;
}

// Both edits build a new text in one pass, so a packet of many properties costs time in
// proportion to its length, not to its length times their number.
void setProperty(std::string& xmp, std::string_view prefix, std::string_view local,
                 std::string_view value) {
  std::string edited;
  size_t from = 0, copied = 0;
  while (const auto p = nextProperty(xmp, from, prefix, local, false)) {
    if (p->valueEnd > p->valueBegin || xmp[p->end - 1] == '"' || xmp[p->end - 1] == '\'') {
      edited.append(xmp, copied, p->valueBegin - copied);
      edited.append(value);
      copied = p->valueEnd;
    }
    from = p->end;
  }
  if (copied == 0) return;
  edited.append(xmp, copied, std::string::npos);
  xmp = std::move(edited);
}

void removeProperties(std::string& xmp, std::string_view prefix, std::string_view local,
                      bool startsWith) {
  std::string edited;
  size_t from = 0, copied = 0;
  while (const auto p = nextProperty(xmp, from, prefix, local, startsWith)) {
    edited.append(xmp, copied, p->begin - copied);
    copied = from = p->end;
  }
  if (copied == 0) return;
  edited.append(xmp, copied, std::string::npos);
  xmp = std::move(edited);
}

}  // namespace

std::string xmpForUprightPixels(std::string_view text, const XmpEdit& edit) {
  std::string xmp(text);
  const std::string tiff = prefixOf(xmp, kTiffNamespace, "tiff");
  const std::string exif = prefixOf(xmp, kExifNamespace, "exif");
  setProperty(xmp, tiff, "Orientation", "1");
  const std::string width = std::to_string(edit.width), height = std::to_string(edit.height);
  setProperty(xmp, tiff, "ImageWidth", width);
  setProperty(xmp, tiff, "ImageLength", height);
  setProperty(xmp, exif, "PixelXDimension", width);
  setProperty(xmp, exif, "PixelYDimension", height);
  if (edit.dropLocation) {
    removeProperties(xmp, exif, "GPS", true);
    const std::string iptcExt = prefixOf(xmp, kIptcExtNamespace, "Iptc4xmpExt");
    removeProperties(xmp, iptcExt, "LocationCreated", false);
    removeProperties(xmp, iptcExt, "LocationShown", false);
  }
  return xmp;
}

}  // namespace pixmorph
