/*
 * Checks parse_project_json against the fixture's project document and edited copies of it: that
 * every field is read, that each record may also be written as a positional array, and that each
 * fault yields one exact message placed at a line and column. Each Case holds a text with an
 * optional place marker, and check strips the marker with unmark, which turns its byte offset into
 * the " at line L column C" suffix that the error must end with. Faults are made with `with`,
 * which replaces the first match of a snippet in project_json so all other fields stay valid.
 */
#include <gtest/gtest.h>

#include <string>

#include "project/parse_project.h"
#include "project_fixture.h"

namespace tavelmoor {
namespace {

using testing::project_json;
using testing::unmark;
using testing::with;

// Reduces a parse to one string, so a single expectation compares success and the full error text
// with its place.
std::string outcome(std::string_view text) {
    const auto project = parse_project_json(text);
    return project ? "ok" : to_text(project.error());
}

// One document and its expected result; the place is never written here but derived from the
// marker.
struct Case {
    std::string text;      // may hold the place marker
    std::string expected;  // "ok" or the error message before its place
};

void check(const Case& c) {
    const testing::Marked doc = unmark(c.text);
    // Traces are cut at 300 bytes because the deep-nesting documents run past 200,000.
    SCOPED_TRACE(doc.text.size() < 300 ? doc.text : doc.text.substr(0, 300) + "...");
    EXPECT_EQ(outcome(doc.text), c.expected == "ok" ? "ok" : c.expected + doc.place);
}

// Integers written in the document, such as fps 30, trackEnd 4 and the shift -500, arrive as
// doubles. A null lutFileName becomes an empty optional, and the escaped quotes in the overlay
// text are decoded.
TEST(ProjectDocument, ReadsEveryFieldOfTheRecords) {
    const auto project = parse_project_json(project_json);
    ASSERT_TRUE(project) << to_text(project.error());
    EXPECT_EQ(project->schemaVersion, "1.0");
    EXPECT_EQ(project->name, "Demo");
    EXPECT_EQ(project->fps, 30.0);
    EXPECT_EQ(project->resolution.width, 1920u);
    EXPECT_EQ(project->resolution.height, 1080u);
    ASSERT_EQ(project->mediaAssets.size(), 1u);
    const MediaAsset& asset = project->mediaAssets[0];
    EXPECT_EQ(asset.fileName, "clip.mp4");
    EXPECT_EQ(asset.originalPath, "/media/clip.mp4");
    EXPECT_EQ(asset.durationSeconds, 12.5);
    EXPECT_TRUE(asset.hasVideo);
    EXPECT_FALSE(asset.hasAudio);
    ASSERT_EQ(project->tracks.size(), 2u);
    EXPECT_EQ(project->tracks[1].type, "audio");
    EXPECT_TRUE(project->tracks[1].muted);
    EXPECT_TRUE(project->tracks[1].clips.empty());
    ASSERT_EQ(project->tracks[0].clips.size(), 1u);
    const Clip& clip = project->tracks[0].clips[0];
    EXPECT_EQ(clip.assetId, "a1");
    EXPECT_EQ(clip.trackStart, 1.5);
    EXPECT_EQ(clip.trackEnd, 4.0);
    EXPECT_EQ(clip.sourceOut, 2.5);
    EXPECT_EQ(clip.volume, 0.8);
    EXPECT_EQ(clip.colorCorrection.contrast, -0.2);
    EXPECT_EQ(clip.colorCorrection.whiteBalanceKelvinShift, -500.0);
    EXPECT_FALSE(clip.colorCorrection.lutFileName.has_value());
    ASSERT_TRUE(clip.transitionIn.has_value());
    EXPECT_EQ(clip.transitionIn->type, "crossfade");
    EXPECT_EQ(clip.transitionIn->durationSeconds, 0.5);
    ASSERT_EQ(clip.textOverlays.size(), 1u);
    const TextOverlay& overlay = clip.textOverlays[0];
    EXPECT_EQ(overlay.text, "Hi \"there\"");
    EXPECT_EQ(overlay.fontSize, 48u);
    EXPECT_EQ(overlay.color, "#ffffff");
    EXPECT_EQ(overlay.startOffset, 0.25);
    EXPECT_EQ(overlay.fadeOutSeconds, 0.75);
    EXPECT_EQ(project->exportSettings.qualityPreset, "high");
    EXPECT_EQ(project->exportSettings.fileName, "export.mp4");
}

// Each record in array form lists its fields in the order of the object form's keys: the asset
// gives id, file name, original path, duration and the two flags, and the track gives id, type,
// index, name, muted, locked and clips. The project array ends at the export settings, so
// createdAt and updatedAt are not among its fields.
TEST(ProjectDocument, ArrayFormReadsAsTheObjectForm) {
    const std::string text =
        R"([ "1.0", "p1", "Demo", 30, [1280, 720],
            [["a1", "clip.mp4", null, 3, true, true]],
            [["t1", "video", 2, "V", false, false,
              [["c1", "a1", 0, 2, 0.5, 2.5, 1,
                [0, 0, 0, 0.5, 100, null],
                ["wipeleft", 0.25],
                [["o1", "T", 0.1, 0.2, "Arial", 12, "#000000", 0, 1, 0.1, 0.2]]]]]],
            ["h265", "low", "out.mp4"] ])";
    const auto project = parse_project_json(text);
    ASSERT_TRUE(project) << to_text(project.error());
    EXPECT_EQ(project->resolution.height, 720u);
    EXPECT_FALSE(project->mediaAssets[0].originalPath.has_value());
    const Track& track = project->tracks.at(0);
    EXPECT_EQ(track.index, 2u);
    const Clip& clip = track.clips.at(0);
    EXPECT_EQ(clip.sourceIn, 0.5);
    EXPECT_EQ(clip.colorCorrection.whiteBalanceKelvinShift, 100.0);
    EXPECT_EQ(clip.transitionIn->type, "wipeleft");
    EXPECT_EQ(clip.textOverlays.at(0).fadeOutSeconds, 0.2);
    EXPECT_EQ(clip.textOverlays.at(0).fontFamily, "Arial");
    EXPECT_EQ(project->exportSettings.codec, "h265");
}

// The cases fix where a fault is placed: a scalar of the wrong type at its last byte, a sequence
// or map at the byte before it opens, a duplicate key at the byte before its colon, and trailing
// text at its first byte after whitespace.
TEST(ProjectDocument, SpecimenDocumentsFailWithPlacedTexts) {
    const std::string p = project_json;
    // A u32 takes only plain integers up to 4294967295; -0, exponent forms and values beyond 64
    // bits count as floating point. 1e400 is out of range while -1e-400 is accepted. A key matches
    // after its escapes are decoded, undeclared keys may repeat with any value, and bytes that are
    // not JSON before the document are refused at the first of them.
    const Case cases[] = {
        {"§", "EOF while parsing a value"},
        {"  \n§", "EOF while parsing a value"},
        {R"({"schemaVersion":"1.0"}§)", "missing field `id`"},
        {R"({"id":"a","id"§:"b"})", "duplicate field `id`"},
        {R"({"id":"a","id"   §: "b"})", "duplicate field `id`"},
        {R"({"name":"n","id":"a","name"§:"x"})", "duplicate field `name`"},
        {R"({"schemaVersion":1§})", "invalid type: integer `1`, expected a string"},
        {R"({"schemaVersion":§[]})", "invalid type: sequence, expected a string"},
        {R"({"schemaVersion": §{}})", "invalid type: map, expected a string"},
        {p + " \n\t\r\n", "ok"},
        {p + "\n {§}", "trailing characters"},
        {p + p.substr(0, 1) + "§", "trailing characters"},
        {"\xEF§\xBB\xBF" + p, "expected value"},
        {with(p, "\"fps\":30", "\"fps\":\"30\"§"), "invalid type: string \"30\", expected f64"},
        {with(p, "\"fps\":30", "\"fps\":null§"), "invalid type: null, expected f64"},
        {with(p, "\"fps\":30", "\"fps\":1e400§"), "number out of range"},
        {with(p, "\"fps\":30", "\"fps\":-1e-400"), "ok"},
        {with(p, "\"fps\":30", "\"FPS\":30") + "§", "missing field `fps`"},
        {with(p, "\"fps\":30", "\"\\u0066ps\":30"), "ok"},
        {with(p, "\"width\":1920", "\"width\":4294967295"), "ok"},
        {with(p, "\"width\":1920", "\"width\":4294967296§"), "invalid value: integer `4294967296`, expected u32"},
        {with(p, "\"width\":1920", "\"width\":-1§"), "invalid value: integer `-1`, expected u32"},
        {with(p, "\"width\":1920", "\"width\":1920.0§"), "invalid type: floating point `1920.0`, expected u32"},
        {with(p, "\"width\":1920", "\"width\":1e3§"), "invalid type: floating point `1000.0`, expected u32"},
        {with(p, "\"width\":1920", "\"width\":-0§"), "invalid type: floating point `-0.0`, expected u32"},
        {with(p, "\"width\":1920", "\"width\":18446744073709551616§"),
         "invalid type: floating point `1.8446744073709552e+19`, expected u32"},
        {with(p, "\"width\":1920", "\"width\":true§"), "invalid type: boolean `true`, expected u32"},
        {with(p, R"({"width":1920,"height":1080})", "[1920,1080]"), "ok"},
        {with(p, R"({"width":1920,"height":1080})", "[1920]§"),
         "invalid length 1, expected struct Resolution with 2 elements"},
        {with(p, R"({"width":1920,"height":1080})", "[ ]§"), "invalid length 0, expected struct Resolution with 2 elements"},
        {with(p, R"({"width":1920,"height":1080})", "[1920,1080,5§]"), "trailing characters"},
        {with(p, R"({"width":1920,"height":1080})", "[1920,1080,]§"), "trailing comma"},
        {with(p, R"({"width":1920,"height":1080})", "[1920,]§"), "trailing comma"},
        {with(p, R"({"width":1920,"height":1080})", "[1920 1§080]"), "expected `,` or `]`"},
        {with(p, "\"resolution\":{", "\"resolution\":null§,\"x\":{"), "invalid type: null, expected struct Resolution"},
        {with(p, "\"name\":\"Demo\"", "\"name\":null§"), "invalid type: null, expected a string"},
        {with(p, "\"originalPath\":\"/media/clip.mp4\"", "\"originalPath\":null"), "ok"},
        {with(p, "\"originalPath\":\"/media/clip.mp4\",", ""), "ok"},
        {with(p, "\"originalPath\":\"/media/clip.mp4\"", "\"originalPath\":null,\"originalPath\"§:null"),
         "duplicate field `originalPath`"},
        {with(p, R"({"id":"a1","fileName":"clip.mp4","originalPath":"/media/clip.mp4","durationSeconds":12.5,"hasVideo":true,"hasAudio":false,"width":1920,"height":1080})",
              R"(["a1","clip.mp4",null,12.5,true,false])"), "ok"},
        {with(p, R"({"id":"a1","fileName":"clip.mp4","originalPath":"/media/clip.mp4","durationSeconds":12.5,"hasVideo":true,"hasAudio":false,"width":1920,"height":1080})",
              R"(["a1","clip.mp4",12.5§,true,false])"), "invalid type: floating point `12.5`, expected a string"},
        {with(p, "\"mediaAssets\":[{", "\"mediaAssets\":[],\"x\":[{"), "ok"},
        {with(p, "\"mediaAssets\":[{", "\"mediaAssets\":null§,\"x\":[{"), "invalid type: null, expected a sequence"},
        {with(p, "\"tracks\":[{", "\"tracks\":[],\"x\":[{"), "ok"},
        {with(p, "\"tracks\":[{", "\"tracks\":\"\"§,\"x\":[{"), "invalid type: string \"\", expected a sequence"},
        {with(p, "\"id\":\"p1\"", "\"id\":\"\""), "ok"},
        {with(p, "\"name\":\"Demo\"", "\"name\":\"a\n§b\""), "control character (\\u0000-\\u001F) found while parsing a string"},
        {with(p, "\"export.mp4\"},", "\"export.mp4\"},\"updatedAt\":1,\"updatedAt\":[{}],"), "ok"},
        {with(p, ",\"updatedAt\":\"2026-01-01T00:00:00.000Z\"}", ",}§"), "trailing comma"},
        {with(p, "\"name\":\"Demo\"", "\"name\":\"De\\q§mo\""), "invalid escape"},
    };
    for (const Case& c : cases) check(c);
}

// Every syntax fault, in declared values and in skipped ones. A skipped
// value has no trailing-comma rule, and its strings may hold any \u escape.
TEST(ProjectDocument, SyntaxFaultsAreNamedAndPlaced) {
    const std::string p = project_json;
    // Puts a value under the declared string key name, so both syntax faults and type faults can
    // be placed there.
    const auto name = [&](std::string_view value) { return with(p, "\"name\":\"Demo\"", "\"name\":" + std::string(value)); };
    // Keeps name intact and adds the undeclared key extra, whose value is only scanned and never
    // stored.
    const auto skipped = [&](std::string_view value) { return with(p, "\"name\":\"Demo\"", "\"name\":\"Demo\",\"extra\":" + std::string(value)); };
    // The text up to an undeclared key whose value ends it.
    const std::string cut = p.substr(0, p.find("\"createdAt\"")) + "\"extra\":";
    // In a skipped value [1,] is refused as "expected value" where a declared list says "trailing
    // comma", a lone surrogate escape passes, and 1e999 is not range-checked. In a declared string
    // a leading surrogate escape must be followed by a trailing one. Because an ok case ignores
    // the place, "nu§ll" reads as null. Each EOF fault is placed at the last byte, and [1,2, under
    // resolution is refused as trailing characters before the end is reached.
    const Case cases[] = {
        {name("}§"), "expected value"},
        {name("\"D\\u00e9mo \\ud83c\\udfac\""), "ok"},
        {name("\"\\ud83c\\udfa\"§"), "invalid escape"},
        {name("\"\\udfac§\""), "lone leading surrogate in hex escape"},
        {name("\"\\ud83c\\u0041§\""), "lone leading surrogate in hex escape"},
        {name("\"\\ud83c\"§"), "unexpected end of hex escape"},
        {name("\"\\ud83c\\n§\""), "unexpected end of hex escape"},
        {name("true§"), "invalid type: boolean `true`, expected a string"},
        {name("trux§"), "expected ident"},
        {name("01§"), "invalid number"},
        {name("-x§"), "invalid number"},
        {name("1.e§"), "invalid number"},
        {name("1e+x§"), "invalid number"},
        {skipped("[1,[true,null,false,-0.5e-3,\"\\udfac\\\\\"],{\"a\":{}}]"), "ok"},
        {skipped("1e999"), "ok"},
        {skipped("[1,]§"), "expected value"},
        {skipped("{\"a\":1,}§"), "key must be a string"},
        {skipped("{\"a\":1,\"b\" 2§}"), "expected `:`"},
        {skipped("[1 2§]"), "expected `,` or `]`"},
        {skipped("{\"a\":1 \"§b\":2}"), "expected `,` or `}`"},
        {skipped("{1§:2}"), "key must be a string"},
        {skipped("nu§ll"), "ok"},
        {skipped("nulx§"), "expected ident"},
        {skipped("\"\\x§\""), "invalid escape"},
        {skipped("\"\t§\""), "control character (\\u0000-\\u001F) found while parsing a string"},
        {cut + "[1,{}§", "EOF while parsing a list"},
        {cut + "[{\"a\":[]§", "EOF while parsing an object"},
        {cut + "{\"a\" §", "EOF while parsing an object"},
        {cut + "{\"a\":§", "EOF while parsing a value"},
        {cut + "\"ab§", "EOF while parsing a string"},
        {p.substr(0, p.size() - 1) + "§", "EOF while parsing an object"},
        {R"({"schemaVersion":"1.)" "§", "EOF while parsing a string"},
        {R"({"schemaVersion":"1.0")" "§", "EOF while parsing an object"},
        {R"({"schemaVersion":"1.0",)" "§", "EOF while parsing a value"},
        {R"({"tracks":[{"id":"t",)" "§", "EOF while parsing a value"},
        {R"({"tracks":[)" "§", "EOF while parsing a list"},
        {R"({"tracks":[["t","video",0,"n",false,false,[]])" "§", "EOF while parsing a list"},
        {R"({"resolution":[1,)" "§", "EOF while parsing a value"},
        {R"({"resolution":[1,2)" "§", "EOF while parsing a list"},
        {R"({"resolution":[1,2,)" "§", "trailing characters"},
        {R"({"fps":3)" "§", "EOF while parsing an object"},
        {R"({"fps":-)" "§", "EOF while parsing a value"},
        {R"({"fps":)" "§", "EOF while parsing a value"},
        {R"({"fps" )" "§", "EOF while parsing an object"},
        {R"({"fps"§)", "EOF while parsing an object"},
        {R"({"name":"\)" "§", "EOF while parsing a string"},
        {R"({"name":"\u12)" "§", "EOF while parsing a string"},
        {R"({"fps":30,,§})", "key must be a string"},
        {R"({,§})", "key must be a string"},
        {R"({"fps":30 "§id":""})", "expected `,` or `}`"},
        {R"({"fps":30,"id" "§x"})", "expected `:`"},
        {R"({"tracks":[{}§ {}]})", "missing field `id`"},
        {R"({"tracks":[[]§ ,]})", "invalid length 0, expected struct Track with 7 elements"},
        {R"({"mediaAssets":[,§]})", "expected value"},
    };
    for (const Case& c : cases) check(c);
}

// A depth of 100,000 is the point of this test: each document must be read or refused like a
// shallow one, in skipped values and in declared ones.
TEST(ProjectDocument, DeepValuesEndInTheirTextsWithoutRecursion) {
    const std::string p = project_json;
    constexpr std::size_t depth = 100'000;
    // 100,000 openers then as many closers, a balanced array of 200,000 bytes.
    std::string arrays = std::string(depth, '[') + std::string(depth, ']');
    std::string objects;
    // Objects nested under the key k down to a final 0, closed by as many braces.
    for (std::size_t i = 0; i < depth; ++i) objects += "{\"k\":";
    objects += "0" + std::string(depth, '}');
    // Both deep values may sit under one repeated undeclared key. The other cases swap the array's
    // last closer for a brace, end the text inside the array, or put a deep sequence where a
    // track's id, a clip's first key or an overlay's id is expected, so the fault is found near
    // the start.
    const Case cases[] = {
        {with(p, "\"createdAt\":", "\"deep\":" + arrays + ",\"deep\":" + objects + ",\"createdAt\":"), "ok"},
        {with(p, "\"createdAt\":", "\"deep\":" + arrays.substr(0, 2 * depth - 1) + "}§,\"createdAt\":"), "expected `,` or `]`"},
        {p.substr(0, p.find("\"createdAt\"")) + "\"deep\":" + std::string(depth, '[') + "§", "EOF while parsing a list"},
        {with(p, "\"tracks\":[{", "\"tracks\":[[§" + arrays.substr(1) + ",{"), "invalid type: sequence, expected a string"},
        {with(p, "\"clips\":[]", "\"clips\":[{{§" + std::string(depth, '{') + "]"), "key must be a string"},
        {with(p, "\"textOverlays\":[", "\"textOverlays\":[[§" + arrays.substr(1) + ",["), "invalid type: sequence, expected a string"},
    };
    for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace tavelmoor
