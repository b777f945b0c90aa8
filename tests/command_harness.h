#pragma once
// Running backend commands in-process through the real dispatcher with the
// headless host, plus small fixtures: media made by the real ffmpeg at test
// time and project documents as the page writes them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_dispatcher.h"
#include "commands/job_folder.h"
#include "json/value.h"
#include "platform/headless_host.h"

namespace tavelmoor::testing {

struct Event {
    std::string name;
    std::string payload;
};

struct Invocation {
    Outcome outcome;
    std::vector<Event> events;
};

// The events of one host, in the order they were sent.
class EventLog {
public:
    EventLog()
        : host_(std::make_shared<platform::HeadlessHost>([this](std::string_view name, const std::string& payload) {
              std::lock_guard lock(mutex_);
              events_.push_back({std::string(name), payload});
          })) {}

    std::shared_ptr<platform::HeadlessHost> host() const { return host_; }
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Event> events_;
    std::shared_ptr<platform::HeadlessHost> host_;
};

inline json::Value parse_or_fail(std::string_view text) {
    auto value = json::parse(text);
    EXPECT_TRUE(value.has_value()) << text << ": " << (value ? "" : value.error());
    return value ? *value : json::Value{};
}

inline Invocation invoke(std::string name, std::string_view args_json) {
    EventLog log;
    Outcome outcome = platform::invoke_and_wait(log.host(), std::move(name), parse_or_fail(args_json));
    return {std::move(outcome), log.events()};
}

// Starts a call through the dispatcher without waiting for its answer.
inline std::future<Outcome> invoke_async(std::shared_ptr<AppHandle> app, std::string name, std::string_view args_json) {
    auto answer = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> answered = answer->get_future();
    Call call{std::move(name), parse_or_fail(args_json), std::move(app),
              [answer](Outcome outcome) { answer->set_value(std::move(outcome)); }};
    EXPECT_TRUE(command_dispatcher(std::move(call)));
    return answered;
}

inline std::string error_of(const Outcome& outcome) { return outcome ? "(answered " + *outcome + ")" : outcome.error(); }

// A fresh, empty folder for one test.
inline std::filesystem::path scratch_folder(std::string_view name) {
    static std::atomic<int> counter{0};
    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("tavelmoor-test-" + std::string(name) + "-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(counter++));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

inline std::string shell_quote(std::string_view text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the build's ffmpeg with the given (shell) arguments, writing `out`.
inline void make_media(const std::string& ffmpeg_args, const std::filesystem::path& out) {
    std::string command = std::string(TAVELMOOR_BUILD_DIR) + "/ffmpeg -nostdin -v error -y " + ffmpeg_args + " " +
                          shell_quote(out.string());
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A test picture with a tone at 30 fps, `seconds` long, in any container.
inline void make_clip(const std::filesystem::path& out, double seconds = 1, std::string_view size = "320x240") {
    std::string t = std::to_string(seconds);
    make_media("-f lavfi -i testsrc=size=" + std::string(size) +
                   ":rate=30 -f lavfi -i sine=frequency=440:sample_rate=48000 -t " + t +
                   " -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac -shortest",
               out);
}

// A number as JSON text, exactly (shortest round trip).
inline std::string json_number(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

struct ProjectAsset {
    std::string id;
    std::string path;
    double seconds = 1;
};

struct ProjectClip {
    double track_start = 0;
    double track_end = 1;
    double source_in = 0;
    std::string asset_id = "a1";
};

// A project as the page writes it: the assets, one video and one audio
// track with the given clips (neutral colour, no transition, no overlay),
// H.264 at the low preset.
inline std::string project_document(const std::vector<ProjectAsset>& assets, const std::vector<ProjectClip>& video,
                                    const std::vector<ProjectClip>& audio, int width = 320, int height = 240) {
    std::string media;
    for (const ProjectAsset& asset : assets)
        media += std::string(media.empty() ? "" : ",") + "{\"id\":" + json::quote(asset.id) +
                 ",\"fileName\":\"clip\",\"originalPath\":" + json::quote(asset.path) +
                 ",\"durationSeconds\":" + json_number(asset.seconds) + ",\"width\":" + std::to_string(width) +
                 ",\"height\":" + std::to_string(height) + ",\"hasVideo\":true,\"hasAudio\":true}";
    const auto clips = [](const std::vector<ProjectClip>& list, std::string_view track) {
        std::string text;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const ProjectClip& c = list[i];
            text += std::string(i ? "," : "") + "{\"id\":\"" + std::string(track) + std::to_string(i) +
                    "\",\"assetId\":" + json::quote(c.asset_id) + ",\"trackStart\":" + json_number(c.track_start) +
                    ",\"trackEnd\":" + json_number(c.track_end) + ",\"sourceIn\":" + json_number(c.source_in) +
                    ",\"sourceOut\":" + json_number(c.source_in + c.track_end - c.track_start) +
                    ",\"volume\":1,\"colorCorrection\":{\"brightness\":0,\"contrast\":0,\"saturation\":0,"
                    "\"exposure\":0,\"whiteBalanceKelvinShift\":0,\"lutFileName\":null},"
                    "\"transitionIn\":null,\"textOverlays\":[]}";
        }
        return text;
    };
    return "{\"schemaVersion\":\"1.0\",\"id\":\"p1\",\"name\":\"Test\",\"fps\":30,"
           "\"resolution\":{\"width\":" +
           std::to_string(width) + ",\"height\":" + std::to_string(height) +
           "},\"createdAt\":\"2026-01-01T00:00:00.000Z\",\"updatedAt\":\"2026-01-01T00:00:00.000Z\","
           "\"mediaAssets\":[" +
           media +
           "],\"tracks\":[{\"id\":\"v1\",\"type\":\"video\",\"index\":0,\"name\":\"Video 1\",\"muted\":false,"
           "\"locked\":false,\"clips\":[" +
           clips(video, "v") +
           "]},{\"id\":\"a1t\",\"type\":\"audio\",\"index\":0,\"name\":\"Audio 1\",\"muted\":false,"
           "\"locked\":false,\"clips\":[" +
           clips(audio, "a") +
           "]}],\"exportSettings\":{\"codec\":\"h264\",\"qualityPreset\":\"low\",\"fileName\":\"export.mp4\"}}";
}

// One asset on one video and one audio track from 0 to `seconds`, 320x240.
// Each clip opens the file as an input of its own; a file that can be read
// only once (a FIFO) can feed only the video track's clip.
inline std::string one_clip_project(const std::string& media_path, double seconds, bool with_audio_clip = true) {
    const ProjectClip clip{0, seconds, 0, "a1"};
    return project_document({{"a1", media_path, seconds}}, {clip},
                            with_audio_clip ? std::vector<ProjectClip>{clip} : std::vector<ProjectClip>{});
}

inline std::string render_args(const std::string& project_json, const std::string& output_path,
                               const std::string& job_id) {
    return "{\"projectJson\":" + json::quote(project_json) + ",\"outputPath\":" + json::quote(output_path) +
           ",\"jobId\":" + json::quote(job_id) + "}";
}

// The folder of the job folders, where the command puts them.
inline std::filesystem::path overlay_root() {
    auto folder = export_folder();
    EXPECT_TRUE(folder.has_value()) << (folder ? "" : folder.error());
    return folder.value_or(std::filesystem::path());
}

}  // namespace tavelmoor::testing
