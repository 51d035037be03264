#pragma once
// Which IPTC dataset holds which entry of the dictionary's "{IPTC}" section, and the XMP
// properties mirroring some of them. (The EXIF sections follow Exiv2's own tag table: see
// PropertySections.h.)
#include <string_view>

namespace img::property_keys {

// The IPTC entries the dictionary's "{IPTC}" section shows, under the platform's names.
struct IptcKey {
  std::string_view exiv2;
  std::string_view section;
  std::string_view name;
  bool repeated;  // a list of texts rather than one text
};

inline constexpr IptcKey kIptcKeys[] = {
    {"Iptc.Application2.Caption", "{IPTC}", "Caption/Abstract", false},
    {"Iptc.Application2.Program", "{IPTC}", "OriginatingProgram", false},
    {"Iptc.Application2.ProgramVersion", "{IPTC}", "ProgramVersion", false},
    {"Iptc.Application2.ObjectName", "{IPTC}", "ObjectName", false},
    {"Iptc.Application2.Keywords", "{IPTC}", "Keywords", true},
    {"Iptc.Application2.DateCreated", "{IPTC}", "DateCreated", false},
    {"Iptc.Application2.TimeCreated", "{IPTC}", "TimeCreated", false},
    {"Iptc.Application2.Byline", "{IPTC}", "Byline", true},
    {"Iptc.Application2.Copyright", "{IPTC}", "CopyrightNotice", false},
    {"Iptc.Application2.City", "{IPTC}", "City", false},
    {"Iptc.Application2.CountryName", "{IPTC}", "Country/PrimaryLocationName", false},
};

// IPTC entries and the XMP properties that current viewers read instead.
struct XmpMirror {
  std::string_view iptcName;
  std::string_view xmpKey;
};
inline constexpr XmpMirror kXmpMirrors[] = {
    {"Caption/Abstract", "Xmp.dc.description"},
    {"OriginatingProgram", "Xmp.xmp.CreatorTool"},
    {"ObjectName", "Xmp.dc.title"},
    {"Keywords", "Xmp.dc.subject"},
    {"CopyrightNotice", "Xmp.dc.rights"},
};

}  // namespace img::property_keys
