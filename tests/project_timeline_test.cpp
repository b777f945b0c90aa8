/*
 * Exercises the readers for timeline records (clips, their transitions and colour corrections,
 * tracks, text overlays and lists of them) on both the object form and the positional array form
 * of each record. read_with runs one reader over a text with a chosen nesting budget and reduces
 * the outcome to "ok" or the reader's fault text. check strips a § marker from the input and
 * expects that fault text followed by the marker's place. Most cases are built by swapping one
 * entry of a fixture document with with().
 */
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "project/field_readers.h"
#include "project/record_readers.h"
#include "project_fixture.h"

namespace tavelmoor {
namespace {

using testing::clip_json;
using testing::color_json;
using testing::overlay_json;
using testing::unmark;
using testing::with;

// Reads one record or list from `text` with `reader`; "ok" or the fault
// text. Trailing bytes are not looked at here.
template <class R>
std::string read_with(bool (*reader)(json::Reader&, R&), std::string_view text, R& out, int depth_left = json::nesting_budget) {
    // A fresh reader on each call, so no position, fault or budget carries over from an earlier
    // read into the same output record.
    json::Reader r;
    r.text = text;
    // Each bracket entered takes one level from this budget. The default is the reader's normal
    // allowance; the nesting test passes smaller values to reach the limit on short documents.
    r.depth_left = depth_left;
    // On failure the text is the fault's message followed by its place in text, which check
    // compares with the expected message plus the place of the § marker.
    return reader(r, out) ? "ok" : json::fault_text(text, r.fault);
}

// Runs reader on the marked text with the § removed. An expected "ok" is compared as it stands;
// any other message gets the marker's place appended, so the § in a failing case sits where the
// fault is reported.
template <class R>
void check(bool (*reader)(json::Reader&, R&), const std::string& marked, const std::string& expected) {
    const testing::Marked doc = unmark(marked);
    SCOPED_TRACE(doc.text);
    // Value-initialised so each case starts from an empty record.
    R out{};
    EXPECT_EQ(read_with(reader, doc.text, out), expected == "ok" ? "ok" : expected + doc.place);
}

TEST(TimelineRecords, TransitionIsOptionalButWholeWhenGiven) {
    const std::string c = clip_json;
    const std::string transition = R"("transitionIn":{"type":"crossfade","durationSeconds":0.5})";
    Clip clip;
    // Removing the entry together with its trailing comma keeps the object valid, and an absent
    // transition reads as no value.
    ASSERT_EQ(read_with(parse_clip, with(c, transition + ",", ""), clip), "ok");
    EXPECT_FALSE(clip.transitionIn.has_value());
    // An explicit null also reads as no value.
    ASSERT_EQ(read_with(parse_clip, with(c, transition, R"("transitionIn":null)"), clip), "ok");
    EXPECT_FALSE(clip.transitionIn.has_value());
    // The unchanged fixture carries the 0.5 s transition, so the value is filled only here.
    ASSERT_EQ(read_with(parse_clip, c, clip), "ok");
    ASSERT_TRUE(clip.transitionIn.has_value());
    EXPECT_EQ(clip.transitionIn->durationSeconds, 0.5);

    // Each replacement takes the place of the fixture's transition entry. In the second case
    // substr(15) drops the 15 characters of "transitionIn": and keeps only the object. The array
    // form is positional, type then duration, so it needs exactly two elements and ["fadeblack",1]
    // is accepted.
    const struct {
        std::string replacement;
        std::string expected;
    } cases[] = {
        {transition + R"(,"transitionIn"§:null)", "duplicate field `transitionIn`"},
        {R"("transitionIn":null,"transitionIn"§:)" + transition.substr(15), "duplicate field `transitionIn`"},
        {R"("transitionIn":{}§)", "missing field `type`"},
        {R"("transitionIn":{"durationSeconds":1}§)", "missing field `type`"},
        {R"("transitionIn":[]§)", "invalid length 0, expected struct Transition with 2 elements"},
        {R"("transitionIn":["fadeblack",1])", "ok"},
        {R"("transitionIn":"crossfade"§)", "invalid type: string \"crossfade\", expected struct Transition"},
        {R"("transitionIn":ni§l)", "expected ident"},
    };
    // Every case substitutes the fixture's whole transition entry, so all other clip fields stay
    // valid.
    for (const auto& k : cases) check(parse_clip, with(c, transition, k.replacement), k.expected);
}

TEST(TimelineRecords, ColorCorrectionIsARecordNeverNull) {
    const std::string c = clip_json;
    ColorCorrection color;
    // The fixture ends with a null LUT name. Dropping that entry also reads as no value, so this
    // field may be absent, unlike contrast below.
    ASSERT_EQ(read_with(parse_color_correction, with(color_json, R"(,"lutFileName":null)", ""), color), "ok");
    EXPECT_FALSE(color.lutFileName.has_value());
    // In the array form the six values are positional: the fifth is the white balance shift (5
    // here) and the sixth is the LUT file name.
    ASSERT_EQ(read_with(parse_color_correction, std::string(R"([1,2,3,4,5,"look.cube"])"), color), "ok");
    EXPECT_EQ(color.lutFileName, "look.cube");
    EXPECT_EQ(color.whiteBalanceKelvinShift, 5.0);
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"[0,0,0,0,0,null]", "ok"},
        {"[0,0,0,0,0]§", "invalid length 5, expected struct ColorCorrection with 6 elements"},
        {"[0,0,0,0,0,null,1§]", "trailing characters"},
        {with(color_json, "\"contrast\":-0.2,", "") + "§", "missing field `contrast`"},
        {with(color_json, "\"exposure\":0.4", "\"exposure\":\"0.4\"§"), "invalid type: string \"0.4\", expected f64"},
    };
    for (const auto& k : cases) check(parse_color_correction, k.text, k.expected);
    const std::string color_entry = "\"colorCorrection\":" + color_json;
    // Unlike transitionIn, a null colour correction is a type error rather than an absent value.
    check(parse_clip, with(c, color_entry, "\"colorCorrection\":null§"), "invalid type: null, expected struct ColorCorrection");
    // Drops the colour correction and replaces the overlay list with an unknown key "x", so both
    // fields are missing. The fault names colorCorrection, which comes before the overlays in the
    // clip's array order. The § goes at the end because a missing field is reported at the close
    // of the object.
    const std::string without_both = with(with(c, color_entry + ",", ""), "\"textOverlays\":[" + overlay_json + "]", "\"x\":0");
    check(parse_clip, without_both + "§", "missing field `colorCorrection`");
}

TEST(TimelineRecords, ClipArrayFormHasTenElements) {
    // Positional clip: two strings, five numbers, the colour correction array, the transition
    // (null here) and the overlay list.
    const std::string ten = R"(["c","a",0,1,0,1,1,[0,0,0,0,0,null],null,[]])";
    Clip clip;
    ASSERT_EQ(read_with(parse_clip, ten, clip), "ok");
    EXPECT_FALSE(clip.transitionIn.has_value());
    check(parse_clip, R"(["c","a",0,1,0,1,1,[0,0,0,0,0,null],null]§)",
          "invalid length 9, expected struct Clip with 10 elements");
    // The ninth element must be a transition record or null; a bare string is rejected there.
    check(parse_clip, R"(["c","a",0,1,0,1,1,[0,0,0,0,0,null],"crossfade"§,[]])",
          "invalid type: string \"crossfade\", expected struct Transition");
}

TEST(TimelineRecords, TrackFieldsKeepTheirTypes) {
    const std::string t = R"({"id":"t","type":"video","index":0,"name":"V","muted":false,"locked":false,"clips":[]})";
    Track track;
    // The type is kept exactly as written, with no case folding or check against a set of names.
    ASSERT_EQ(read_with(parse_track, with(t, "\"video\"", "\"Video\""), track), "ok");
    EXPECT_EQ(track.type, "Video");
    // Keys are matched case-sensitively, so "Index" is skipped together with its nested value, and
    // index takes the largest u32, 4294967295.
    ASSERT_EQ(read_with(parse_track, with(t, "\"index\":0", "\"Index\":[{}],\"index\":4294967295"), track), "ok");
    EXPECT_EQ(track.index, 4294967295u);
    // In the list case below, the missing volume is reported at the end of this second clip, which
    // is where the § sits inside the list.
    const std::string second_clip_without_volume = with(clip_json, "\"volume\":0.8,", "");
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {with(t, "\"index\":0", "\"index\":-1§"), "invalid value: integer `-1`, expected u32"},
        {with(t, "\"index\":0", "\"index\":1.0§"), "invalid type: floating point `1.0`, expected u32"},
        {with(t, "\"muted\":false", "\"muted\":0§"), "invalid type: integer `0`, expected a boolean"},
        {with(t, "\"muted\":false", "\"muted\":\"false\"§"), "invalid type: string \"false\", expected a boolean"},
        {with(t, "\"clips\":[]", "\"clips\":null§"), "invalid type: null, expected a sequence"},
        {with(t, "\"clips\":[]", "\"clips\":§{}"), "invalid type: map, expected a sequence"},
        {with(t, "\"clips\":[]", "\"clips\":[" + clip_json + "," + second_clip_without_volume + "§]"),
         "missing field `volume`"},
        {with(t, "\"clips\":[]", "\"clips\":[" + clip_json + ",]§"), "trailing comma"},
        {with(t, "\"clips\":[]", "\"clips\":[" + clip_json + " {§]"), "expected `,` or `]`"},
        {with(t, "\"clips\":[]", "\"Clips\":[]") + "§", "missing field `clips`"},
        {R"({"id":"t","type":"video","index":0,"name":"V","muted":false,"locked":false}§)", "missing field `clips`"},
        {R"({}§)", "missing field `id`"},
        {R"({"locked":true}§)", "missing field `id`"},
        {R"({"id":"t","locked":true,"muted":true}§)", "missing field `type`"},
    };
    for (const auto& k : cases) check(parse_track, k.text, k.expected);
}

TEST(TimelineRecords, EachTrackHoldsOnlyItsOwnClips) {
    // A clip list starts with room for as many clips as the track before it
    // held; the lengths must still be each track's own.
    const std::string t = R"({"id":"t","type":"video","index":0,"name":"V","muted":false,"locked":false,"clips":[]})";
    // Builds a track whose clip list holds the given number of copies of the clip fixture.
    const auto track_of = [&](int clips) {
        std::string list;
        for (int i = 0; i < clips; ++i) list += (i ? "," : "") + clip_json;
        return with(t, "\"clips\":[]", "\"clips\":[" + list + "]");
    };
    // The counts 5, 0, 1, 3 shrink to empty and then grow, so clips left over from an earlier
    // track would show up in the sizes.
    const std::string tracks = "[" + track_of(5) + "," + track_of(0) + "," + track_of(1) + "," + track_of(3) + "]";
    std::vector<Track> out;
    // read_list over parse_track reads the outer array of tracks into a vector.
    ASSERT_EQ(read_with(read_list<Track, parse_track>, tracks, out), "ok");
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0].clips.size(), 5u);
    EXPECT_EQ(out[1].clips.size(), 0u);
    EXPECT_EQ(out[2].clips.size(), 1u);
    EXPECT_EQ(out[3].clips.size(), 3u);
    // Every clip is the same fixture, so the last clip of the last track matches the first clip of
    // the first track.
    EXPECT_EQ(out[3].clips[2].id, out[0].clips[0].id);
}

TEST(TimelineRecords, TextOverlayFontSizeIsAPlainInteger) {
    const std::string o = overlay_json;
    TextOverlay overlay;
    // A font size of zero is accepted.
    ASSERT_EQ(read_with(parse_text_overlay, with(o, "\"fontSize\":48", "\"fontSize\":0"), overlay), "ok");
    EXPECT_EQ(overlay.fontSize, 0u);
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {with(o, "\"fontSize\":48", "\"fontSize\":null§"), "invalid type: null, expected u32"},
        {with(o, "\"fontSize\":48", "\"fontSize\":48.0§"), "invalid type: floating point `48.0`, expected u32"},
        {with(o, "\"fadeOutSeconds\":0.75", "\"fadeOutSeconds\":0.75,\"fadeOutSeconds\"§:1"),
         "duplicate field `fadeOutSeconds`"},
        {with(o, "\"x\":0.5,", "") + "§", "missing field `x`"},
        {R"(["o","t",0,0,"f",1,"#000000",0,1,0]§)", "invalid length 10, expected struct TextOverlay with 11 elements"},
    };
    for (const auto& k : cases) check(parse_text_overlay, k.text, k.expected);
    std::vector<TextOverlay> overlays;
    // parse_text_overlay_array reads a list of overlays, here two copies of the fixture.
    ASSERT_EQ(read_with(parse_text_overlay_array, "[" + o + "," + o + "]", overlays), "ok");
    EXPECT_EQ(overlays.size(), 2u);
}

// Documents that follow the record definitions stay 7 levels deep, so the
// budget is tried on a reader that starts with little of it left.
TEST(TimelineRecords, NestingBudgetEndsAtTheBracketThatExceedsIt) {
    // The same ten-element clip as above; its colour correction is the only bracket inside it.
    const std::string clip = R"(["c","a",0,1,0,1,1,[0,0,0,0,0,null],null,[]])";
    std::vector<Clip> clips;
    // The list, the clip and its colour correction take three levels: a
    // budget of four holds them, one of three fails at the third bracket.
    EXPECT_EQ(read_with(parse_clip_array, "[" + clip + "]", clips, 4), "ok");
    // The third bracket is the colour correction's. In "[" + clip, find gives the 0-based offset
    // 20 for "[0,0", and adding 1 gives column 21.
    EXPECT_EQ(read_with(parse_clip_array, "[" + clip + "]", clips, 3),
              "recursion limit exceeded at line 1 column " + std::to_string(std::string("[" + clip).find("[0,0") + 1));
    // A bracket is refused when it would use up the last level, so a budget of one rejects even
    // the empty list at its own bracket, column 1.
    EXPECT_EQ(read_with(parse_clip_array, std::string("[]"), clips, 1), "recursion limit exceeded at line 1 column 1");
    // Levels are given back when a record ends, whether it succeeded or not.
    EXPECT_EQ(read_with(parse_clip_array, "[" + clip + "," + clip + "," + clip + "]", clips, 4), "ok");
}

}  // namespace
}  // namespace tavelmoor
