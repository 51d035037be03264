#pragma once
// The photo library's data model: assets with their resources, albums, adjustment data,
// and the options and predicates of a fetch. Values are snapshots: an asset read from a
// fetch does not change when the library does; fetch again (or follow the change
// details) for the new state.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace photos {

using Date = std::chrono::system_clock::time_point;

enum class MediaType { Unknown = 0, Image = 1, Video = 2 };

// Bit flags, as the fetch option "source types" takes a mask of them.
enum SourceType : unsigned {
  SourceTypeUserLibrary = 1,
  SourceTypeCloudShared = 2,
  SourceTypeSynced = 4,
  SourceTypeAll = 7,
};

enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

enum class ResourceType { Photo = 1, Video = 2, Audio = 3, AlternatePhoto = 4, FullSizePhoto = 5, FullSizeVideo = 6 };

struct AssetResource {
  ResourceType type = ResourceType::Photo;
  std::string uniformTypeIdentifier;  // "public.jpeg", "com.canon.cr2-raw-image", ...
  std::string originalFilename;
};

struct Asset {
  std::string localIdentifier;
  MediaType mediaType = MediaType::Unknown;
  Date creationDate{};
  Date modificationDate{};
  bool favorite = false;
  bool hidden = false;
  std::string burstIdentifier;   // empty unless part of a burst
  bool representsBurst = false;  // the burst's chosen picture
  unsigned sourceType = SourceTypeUserLibrary;
  int pixelWidth = 0, pixelHeight = 0;  // upright
  double duration = 0;                  // seconds, videos only
  bool hasAdjustments = false;          // edited: the current version differs from the original
  std::int64_t revision = 0;            // grows with every content edit

  bool operator==(const Asset&) const = default;
};

enum class CollectionType { Album = 1, SmartAlbum = 2 };

enum CollectionSubtype : int {
  AlbumRegular = 2,
  SmartAlbumVideos = 202,
  SmartAlbumFavorites = 203,
  SmartAlbumUserLibrary = 209,
  CollectionSubtypeAny = 0x7FFFFFFF,
};

struct AssetCollection {
  std::string localIdentifier;
  CollectionType type = CollectionType::Album;
  int subtype = AlbumRegular;
  std::string localizedTitle;

  bool operator==(const AssetCollection&) const = default;
};

struct AdjustmentData {
  std::string formatIdentifier;
  std::string formatVersion;
  std::vector<std::uint8_t> data;

  bool operator==(const AdjustmentData&) const = default;
};

struct SortDescriptor {
  std::string key;  // "creationDate", "modificationDate", "localizedTitle"
  bool ascending = true;
};

// What a fetch selects beyond its collection or identifiers. Every set field narrows.
struct AssetPredicate {
  std::vector<MediaType> mediaTypes;  // any of them; empty: every type
  std::optional<Date> createdFrom;    // creationDate >= createdFrom
  std::optional<Date> createdUntil;   // creationDate <= createdUntil
  bool favoritesOnly = false;
};

struct FetchOptions {
  std::optional<AssetPredicate> predicate;
  std::vector<SortDescriptor> sortDescriptors;  // empty: the collection's own order
  bool includeHiddenAssets = false;
  bool includeAllBurstAssets = false;  // otherwise a burst shows only its chosen picture
  unsigned includeAssetSourceTypes = SourceTypeAll;
  std::optional<std::string> titleEquals;  // collection fetches: "title = %@"
  std::size_t fetchLimit = 0;              // 0: no limit
};

}  // namespace photos
