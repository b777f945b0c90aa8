// A project document as the page writes it, read by the project reader and
// exported: the records and the graph meet as they do in the render command.
#include "export_media.h"

#include <gtest/gtest.h>

#include "project/parse_project.h"

namespace tavelmoor {
namespace {

using namespace testing;

// The paths of the two generated media files are spliced between the quotes of originalPath as
// they are.
std::string page_document() {
    const std::string red = (media_folder() / "red_720p25.mp4").string();
    const std::string tone = (media_folder() / "tone_mono.mp3").string();
    // The video clip covers 0 to 1.5 s with a title 0.2 to 1.2 s into it, and the tone covers 0.5
    // to 2 s at half volume, so the timeline lasts 2 s.
    return R"({
  "schemaVersion": "1.0", "id": "p1", "name": "Projekt", "fps": 30,
  "resolution": {"width": 320, "height": 240},
  "mediaAssets": [
    {"id": "a-red", "fileName": "red_720p25.mp4", "originalPath": ")" + red + R"(", "durationSeconds": 2,
     "hasVideo": true, "hasAudio": true, "width": 1280, "height": 720},
    {"id": "a-tone", "fileName": "tone_mono.mp3", "originalPath": ")" + tone + R"(", "durationSeconds": 2,
     "hasVideo": false, "hasAudio": true, "width": null, "height": null}
  ],
  "tracks": [
    {"id": "v1", "type": "video", "index": 0, "name": "Video 1", "muted": false, "locked": false, "clips": [
      {"id": "c1", "assetId": "a-red", "trackStart": 0, "trackEnd": 1.5, "sourceIn": 0, "sourceOut": 1.5,
       "volume": 1, "colorCorrection": {"brightness": 0, "contrast": 0, "saturation": 0, "exposure": 0,
       "whiteBalanceKelvinShift": 0, "lutFileName": null}, "transitionIn": null,
       "textOverlays": [{"id": "t1", "text": "Titel", "x": 0.5, "y": 0.5, "fontFamily": "Inter", "fontSize": 32,
       "color": "#ffffff", "startOffset": 0.2, "endOffset": 1.2, "fadeInSeconds": 0.3, "fadeOutSeconds": 0.3}]}
    ]},
    {"id": "a1", "type": "audio", "index": 0, "name": "Audio 1", "muted": false, "locked": false, "clips": [
      {"id": "c2", "assetId": "a-tone", "trackStart": 0.5, "trackEnd": 2, "sourceIn": 0, "sourceOut": 1.5,
       "volume": 0.5, "colorCorrection": {"brightness": 0, "contrast": 0, "saturation": 0, "exposure": 0,
       "whiteBalanceKelvinShift": 0, "lutFileName": null}, "transitionIn": null, "textOverlays": []}
    ]}
  ],
  "exportSettings": {"codec": "h264", "qualityPreset": "medium", "fileName": "export.mp4"},
  "createdAt": "2026-01-01T00:00:00.000Z", "updatedAt": "2026-01-01T00:00:00.000Z"
})";
}

TEST(ExportDocument, PageDocumentReadsAndExports) {
    // The reader has to take the document as the page writes it, with null fields and keys such as
    // createdAt and schemaVersion.
    const auto project = parse_project_json(page_document());
    ASSERT_TRUE(project) << to_text(project.error());
    const fs::path folder =
        fs::temp_directory_path() / ("tavelmoor-export-document-" + std::to_string(::getpid()));
    // Clears what an earlier run under the same process id left behind.
    fs::remove_all(folder);

    const auto graph = build_filter_graph(*project, folder / "overlays");
    ASSERT_TRUE(graph) << graph.error();
    // Each input is cut to its clip's 1.5 s with -t, read with "file:" before its path, and opened
    // without the stream its track does not use: -an for the red video, -vn for the tone.
    EXPECT_EQ(graph->inputs,
              (std::vector<std::string>{"-threads", "1", "-reinit_filter", "0", "-an", "-t", "1.5", "-i",
                                        "file:" + project->mediaAssets[0].originalPath.value(), "-threads", "1",
                                        "-reinit_filter", "0", "-vn", "-t", "1.5", "-i",
                                        "file:" + project->mediaAssets[1].originalPath.value()}));
    EXPECT_EQ(graph->video_label, "text_1");
    EXPECT_EQ(graph->audio_label, "a0_concat_3");

    // An empty string means the export succeeded.
    ASSERT_EQ(export_project(*project, folder, folder / "out.mp4"), "");
    const Probe info = probe(folder / "out.mp4");
    EXPECT_EQ(info.video.at("codec_name"), "h264");
    EXPECT_EQ(info.audio.at("codec_name"), "aac");
    // The length is the tone's end at 2 s, later than the video clip's end at 1.5 s.
    EXPECT_NEAR(info.duration, 2, 0.05);
    // At 0.1 s the title has not yet appeared, so the centre shows the red clip.
    EXPECT_TRUE(near(frame_at(folder / "out.mp4", 0.1, 320, 240).at(160, 120), red));
    // At 1.75 s the video clip has ended and the picture is black.
    EXPECT_TRUE(near(frame_at(folder / "out.mp4", 1.75, 320, 240).at(160, 120), black));
    // At 1.0 s the tone is playing at half volume, which keeps the level above 0.02.
    EXPECT_GT(loudness_at(folder / "out.mp4", 1.0), 0.02);
    // The folder is kept when a check failed, so its files can be looked at.
    if (!::testing::Test::HasFailure()) fs::remove_all(folder);
}

}  // namespace
}  // namespace tavelmoor
