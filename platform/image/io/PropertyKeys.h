#pragma once
// Which Exiv2 key holds which entry of the properties dictionary.
#include <string_view>

namespace img::property_keys {

enum class Kind {
  Text,     // a JSON string
  Number,   // a JSON number (integers and rationals)
  Numbers,  // a JSON array of numbers
  Texts,    // a JSON array of strings (repeated IPTC entries)
};

struct Key {
  std::string_view exiv2;
  std::string_view section;  // "{TIFF}", "{Exif}", ...
  std::string_view name;
  Kind kind;
};

inline constexpr Key kKeys[] = {
    {"Exif.Image.Make", "{TIFF}", "Make", Kind::Text},
    {"Exif.Image.Model", "{TIFF}", "Model", Kind::Text},
    {"Exif.Image.Orientation", "{TIFF}", "Orientation", Kind::Number},
    {"Exif.Image.DateTime", "{TIFF}", "DateTime", Kind::Text},
    {"Exif.Image.Software", "{TIFF}", "Software", Kind::Text},
    {"Exif.Image.Artist", "{TIFF}", "Artist", Kind::Text},
    {"Exif.Image.Copyright", "{TIFF}", "Copyright", Kind::Text},
    {"Exif.Image.ImageDescription", "{TIFF}", "ImageDescription", Kind::Text},
    {"Exif.Image.HostComputer", "{TIFF}", "HostComputer", Kind::Text},
    {"Exif.Image.XResolution", "{TIFF}", "XResolution", Kind::Number},
    {"Exif.Image.YResolution", "{TIFF}", "YResolution", Kind::Number},
    {"Exif.Image.ResolutionUnit", "{TIFF}", "ResolutionUnit", Kind::Number},
    {"Exif.Photo.DateTimeOriginal", "{Exif}", "DateTimeOriginal", Kind::Text},
    {"Exif.Photo.DateTimeDigitized", "{Exif}", "DateTimeDigitized", Kind::Text},
    {"Exif.Photo.OffsetTime", "{Exif}", "OffsetTime", Kind::Text},
    {"Exif.Photo.OffsetTimeOriginal", "{Exif}", "OffsetTimeOriginal", Kind::Text},
    {"Exif.Photo.OffsetTimeDigitized", "{Exif}", "OffsetTimeDigitized", Kind::Text},
    {"Exif.Photo.SubSecTimeOriginal", "{Exif}", "SubsecTimeOriginal", Kind::Text},
    {"Exif.Photo.SubSecTimeDigitized", "{Exif}", "SubsecTimeDigitized", Kind::Text},
    {"Exif.Photo.PixelXDimension", "{Exif}", "PixelXDimension", Kind::Number},
    {"Exif.Photo.PixelYDimension", "{Exif}", "PixelYDimension", Kind::Number},
    {"Exif.Photo.ExposureTime", "{Exif}", "ExposureTime", Kind::Number},
    {"Exif.Photo.FNumber", "{Exif}", "FNumber", Kind::Number},
    {"Exif.Photo.ExposureProgram", "{Exif}", "ExposureProgram", Kind::Number},
    {"Exif.Photo.ISOSpeedRatings", "{Exif}", "ISOSpeedRatings", Kind::Numbers},
    {"Exif.Photo.ExifVersion", "{Exif}", "ExifVersion", Kind::Numbers},
    {"Exif.Photo.ShutterSpeedValue", "{Exif}", "ShutterSpeedValue", Kind::Number},
    {"Exif.Photo.ApertureValue", "{Exif}", "ApertureValue", Kind::Number},
    {"Exif.Photo.BrightnessValue", "{Exif}", "BrightnessValue", Kind::Number},
    {"Exif.Photo.ExposureBiasValue", "{Exif}", "ExposureBiasValue", Kind::Number},
    {"Exif.Photo.MeteringMode", "{Exif}", "MeteringMode", Kind::Number},
    {"Exif.Photo.Flash", "{Exif}", "Flash", Kind::Number},
    {"Exif.Photo.FocalLength", "{Exif}", "FocalLength", Kind::Number},
    {"Exif.Photo.FocalLengthIn35mmFilm", "{Exif}", "FocalLenIn35mmFilm", Kind::Number},
    {"Exif.Photo.ColorSpace", "{Exif}", "ColorSpace", Kind::Number},
    {"Exif.Photo.WhiteBalance", "{Exif}", "WhiteBalance", Kind::Number},
    {"Exif.Photo.SceneCaptureType", "{Exif}", "SceneCaptureType", Kind::Number},
    {"Exif.Photo.SensingMethod", "{Exif}", "SensingMethod", Kind::Number},
    {"Exif.Photo.LensMake", "{Exif}", "LensMake", Kind::Text},
    {"Exif.Photo.LensModel", "{Exif}", "LensModel", Kind::Text},
    {"Exif.Photo.LensSpecification", "{ExifAux}", "LensInfo", Kind::Numbers},
    {"Exif.Photo.BodySerialNumber", "{ExifAux}", "SerialNumber", Kind::Text},
    {"Exif.Photo.LensSerialNumber", "{ExifAux}", "LensSerialNumber", Kind::Text},
    {"Exif.GPSInfo.GPSLatitudeRef", "{GPS}", "LatitudeRef", Kind::Text},
    {"Exif.GPSInfo.GPSLatitude", "{GPS}", "Latitude", Kind::Number},
    {"Exif.GPSInfo.GPSLongitudeRef", "{GPS}", "LongitudeRef", Kind::Text},
    {"Exif.GPSInfo.GPSLongitude", "{GPS}", "Longitude", Kind::Number},
    {"Exif.GPSInfo.GPSAltitudeRef", "{GPS}", "AltitudeRef", Kind::Number},
    {"Exif.GPSInfo.GPSAltitude", "{GPS}", "Altitude", Kind::Number},
    {"Exif.GPSInfo.GPSTimeStamp", "{GPS}", "TimeStamp", Kind::Text},
    {"Exif.GPSInfo.GPSDateStamp", "{GPS}", "DateStamp", Kind::Text},
    {"Exif.GPSInfo.GPSSpeedRef", "{GPS}", "SpeedRef", Kind::Text},
    {"Exif.GPSInfo.GPSSpeed", "{GPS}", "Speed", Kind::Number},
    {"Exif.GPSInfo.GPSImgDirectionRef", "{GPS}", "ImgDirectionRef", Kind::Text},
    {"Exif.GPSInfo.GPSImgDirection", "{GPS}", "ImgDirection", Kind::Number},
    {"Iptc.Application2.Caption", "{IPTC}", "Caption/Abstract", Kind::Text},
    {"Iptc.Application2.Program", "{IPTC}", "OriginatingProgram", Kind::Text},
    {"Iptc.Application2.ProgramVersion", "{IPTC}", "ProgramVersion", Kind::Text},
    {"Iptc.Application2.ObjectName", "{IPTC}", "ObjectName", Kind::Text},
    {"Iptc.Application2.Keywords", "{IPTC}", "Keywords", Kind::Texts},
    {"Iptc.Application2.DateCreated", "{IPTC}", "DateCreated", Kind::Text},
    {"Iptc.Application2.TimeCreated", "{IPTC}", "TimeCreated", Kind::Text},
    {"Iptc.Application2.Byline", "{IPTC}", "Byline", Kind::Texts},
    {"Iptc.Application2.Copyright", "{IPTC}", "CopyrightNotice", Kind::Text},
    {"Iptc.Application2.City", "{IPTC}", "City", Kind::Text},
    {"Iptc.Application2.CountryName", "{IPTC}", "Country/PrimaryLocationName", Kind::Text},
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
