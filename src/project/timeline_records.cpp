// The timeline below the project: tracks, their clips, and each clip's
// colour correction, incoming transition and text overlays.
#include "project/field_readers.h"
#include "project/record_reader.h"
#include "project/record_readers.h"

namespace tavelmoor {
namespace {

// lutFileName alone may be absent or null; the five numbers are required, so every colour
// correction spells them all out.
constexpr RecordShape<ColorCorrection, 6> color_correction_shape{"ColorCorrection", {
    field<&ColorCorrection::brightness, read_float>("brightness"),
    field<&ColorCorrection::contrast, read_float>("contrast"),
    field<&ColorCorrection::saturation, read_float>("saturation"),
    field<&ColorCorrection::exposure, read_float>("exposure"),
    field<&ColorCorrection::whiteBalanceKelvinShift, read_float>("whiteBalanceKelvinShift"),
    field<&ColorCorrection::lutFileName, read_optional<std::string, read_text>>("lutFileName"),
}};

// Both fields are required; whether a clip has a transition at all is decided by
// parse_optional_transition.
constexpr RecordShape<Transition, 2> transition_shape{"Transition", {
    field<&Transition::type, read_text>("type"),
    field<&Transition::durationSeconds, read_float>("durationSeconds"),
}};

// fontSize is the only integer field and goes through read_u32, so 24.5 or -1 fails there, while
// the float fields around it accept such values.
constexpr RecordShape<TextOverlay, 11> text_overlay_shape{"TextOverlay", {
    field<&TextOverlay::id, read_text>("id"),
    field<&TextOverlay::text, read_text>("text"),
    field<&TextOverlay::x, read_float>("x"),
    field<&TextOverlay::y, read_float>("y"),
    field<&TextOverlay::fontFamily, read_text>("fontFamily"),
    field<&TextOverlay::fontSize, read_u32>("fontSize"),
    field<&TextOverlay::color, read_text>("color"),
    field<&TextOverlay::startOffset, read_float>("startOffset"),
    field<&TextOverlay::endOffset, read_float>("endOffset"),
    field<&TextOverlay::fadeInSeconds, read_float>("fadeInSeconds"),
    field<&TextOverlay::fadeOutSeconds, read_float>("fadeOutSeconds"),
}};

// transitionIn is the one field that may be left out, because its member is an optional;
// colorCorrection and textOverlays must always be present, the overlays possibly as an empty list.
constexpr RecordShape<Clip, 10> clip_shape{"Clip", {
    field<&Clip::id, read_text>("id"),
    field<&Clip::assetId, read_text>("assetId"),
    field<&Clip::trackStart, read_float>("trackStart"),
    field<&Clip::trackEnd, read_float>("trackEnd"),
    field<&Clip::sourceIn, read_float>("sourceIn"),
    field<&Clip::sourceOut, read_float>("sourceOut"),
    field<&Clip::volume, read_float>("volume"),
    field<&Clip::colorCorrection, parse_color_correction>("colorCorrection"),
    field<&Clip::transitionIn, parse_optional_transition>("transitionIn"),
    field<&Clip::textOverlays, parse_text_overlay_array>("textOverlays"),
}};

// In array form a track is exactly seven elements with its clip list last, for example
// ["t1","video",0,"Main",false,false,[]].
constexpr RecordShape<Track, 7> track_shape{"Track", {
    field<&Track::id, read_text>("id"),
    field<&Track::type, read_text>("type"),
    field<&Track::index, read_u32>("index"),
    field<&Track::name, read_text>("name"),
    field<&Track::muted, read_bool>("muted"),
    field<&Track::locked, read_bool>("locked"),
    field<&Track::clips, parse_clip_array>("clips"),
}};

}  // namespace

bool parse_track(json::Reader& r, Track& out) { return read_record<track_shape>(r, out); }
// The tracks of a project tend to hold like numbers of clips, so each list
// starts with room for as many as the track before it held; that saves
// moving the clips while the list grows. Room left more than half unused is
// given back.
bool parse_clip_array(json::Reader& r, std::vector<Clip>& out) {
    // The hint lives in the reader and is shared across tracks; for example, after a track of 12
    // clips the next list starts with room for 12, so reading up to 12 clips moves none of them.
    out.reserve(r.list_length_hint);
    if (!read_list<Clip, parse_clip>(r, out)) return false;
    // Only clip lists update the hint; overlay lists neither read nor change it.
    r.list_length_hint = out.size();
    // A track of 3 clips after one of 12 still has capacity 12 here, and 3 is below 6, so the
    // surplus is freed.
    if (out.size() < out.capacity() / 2) out.shrink_to_fit();
    return true;
}
bool parse_clip(json::Reader& r, Clip& out) { return read_record<clip_shape>(r, out); }
bool parse_color_correction(json::Reader& r, ColorCorrection& out) {
    return read_record<color_correction_shape>(r, out);
}
// A key that is left out keeps the clip's default empty optional, null resets it, and any other
// value must be a full Transition record.
bool parse_optional_transition(json::Reader& r, std::optional<Transition>& out) {
    return read_optional<Transition, parse_transition>(r, out);
}
bool parse_transition(json::Reader& r, Transition& out) { return read_record<transition_shape>(r, out); }
// Overlay lists go straight through read_list, with no room reserved in advance.
bool parse_text_overlay_array(json::Reader& r, std::vector<TextOverlay>& out) {
    return read_list<TextOverlay, parse_text_overlay>(r, out);
}
bool parse_text_overlay(json::Reader& r, TextOverlay& out) { return read_record<text_overlay_shape>(r, out); }

}  // namespace tavelmoor
