#pragma once
// One reader per record of the project document and per list of records.
// Each takes the reader positioned before a value and fills `out`, or
// leaves the fault in the reader and returns false.

#include <optional>
#include <vector>

#include "json/reader.h"
#include "project/project.h"

namespace tavelmoor {

bool parse_video_project(json::Reader& r, VideoProject& out);
bool parse_resolution(json::Reader& r, Resolution& out);
bool parse_media_asset(json::Reader& r, MediaAsset& out);
bool parse_export_settings(json::Reader& r, ExportSettings& out);

bool parse_track(json::Reader& r, Track& out);
bool parse_clip_array(json::Reader& r, std::vector<Clip>& out);
bool parse_clip(json::Reader& r, Clip& out);
bool parse_color_correction(json::Reader& r, ColorCorrection& out);
bool parse_optional_transition(json::Reader& r, std::optional<Transition>& out);
bool parse_transition(json::Reader& r, Transition& out);
bool parse_text_overlay_array(json::Reader& r, std::vector<TextOverlay>& out);
bool parse_text_overlay(json::Reader& r, TextOverlay& out);

}  // namespace tavelmoor
