// The root of the project document: the project, its frame size, its media
// assets and its export settings.
#include "project/field_readers.h"
#include "project/record_reader.h"
#include "project/record_readers.h"

namespace tavelmoor {
namespace {

// Both fields are required u32 values, so a frame size may be written as
// {"width":1920,"height":1080} or as the array [1920,1080].
constexpr RecordShape<Resolution, 2> resolution_shape{"Resolution", {
    field<&Resolution::width, read_u32>("width"),
    field<&Resolution::height, read_u32>("height"),
}};

// originalPath is the only optional member here, so it may be left out or be null; the other five
// must always be given.
constexpr RecordShape<MediaAsset, 6> media_asset_shape{"MediaAsset", {
    field<&MediaAsset::id, read_text>("id"),
    field<&MediaAsset::fileName, read_text>("fileName"),
    field<&MediaAsset::originalPath, read_optional<std::string, read_text>>("originalPath"),
    field<&MediaAsset::durationSeconds, read_float>("durationSeconds"),
    field<&MediaAsset::hasVideo, read_bool>("hasVideo"),
    field<&MediaAsset::hasAudio, read_bool>("hasAudio"),
}};

constexpr RecordShape<ExportSettings, 3> export_settings_shape{"ExportSettings", {
    field<&ExportSettings::codec, read_text>("codec"),
    field<&ExportSettings::qualityPreset, read_text>("qualityPreset"),
    field<&ExportSettings::fileName, read_text>("fileName"),
}};

// Eight required fields, so in array form a project is exactly these eight elements in this order.
// The nested records and lists go through the parse functions, so each of them takes one more
// level of the nesting budget.
constexpr RecordShape<VideoProject, 8> video_project_shape{"VideoProject", {
    field<&VideoProject::schemaVersion, read_text>("schemaVersion"),
    field<&VideoProject::id, read_text>("id"),
    field<&VideoProject::name, read_text>("name"),
    field<&VideoProject::fps, read_float>("fps"),
    field<&VideoProject::resolution, parse_resolution>("resolution"),
    field<&VideoProject::mediaAssets, read_list<MediaAsset, parse_media_asset>>("mediaAssets"),
    field<&VideoProject::tracks, read_list<Track, parse_track>>("tracks"),
    field<&VideoProject::exportSettings, parse_export_settings>("exportSettings"),
}};

}  // namespace

// Each entry point hands its constant shape to read_record, which accepts the object or the array
// form and names the shape in its type errors, for example "struct VideoProject".
bool parse_video_project(json::Reader& r, VideoProject& out) { return read_record<video_project_shape>(r, out); }
bool parse_resolution(json::Reader& r, Resolution& out) { return read_record<resolution_shape>(r, out); }
bool parse_media_asset(json::Reader& r, MediaAsset& out) { return read_record<media_asset_shape>(r, out); }
bool parse_export_settings(json::Reader& r, ExportSettings& out) { return read_record<export_settings_shape>(r, out); }

}  // namespace tavelmoor
