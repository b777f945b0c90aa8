#pragma once
// Real exports in tests: small media generated with the build's ffmpeg, a
// project rendered through the graph and the encoder arguments exactly as the
// render command runs them, and what ffprobe and decoded frames tell of it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "command_harness.h"
#include "commands/export_run.h"
#include "commands/render_command.h"
#include "project/project.h"
#include "render/encoder_args.h"
#include "render/filter_graph.h"

namespace tavelmoor::testing {

namespace fs = std::filesystem;

inline const std::string ffmpeg = TAVELMOOR_BUILD_DIR "/ffmpeg";
inline const std::string ffprobe = TAVELMOOR_BUILD_DIR "/ffprobe";

inline std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline std::string command_line(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + shell_quote(arg);
    return line;
}

// Runs a command; its standard output, or nothing when it fails.
inline std::string run_for_output(const std::vector<std::string>& args, bool* ok = nullptr) {
    std::string output;
    FILE* pipe = ::popen((command_line(args) + " 2>/dev/null").c_str(), "r");
    if (!pipe) return output;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int status = ::pclose(pipe);
    if (ok) *ok = status == 0;
    return output;
}

// Runs a command; its error output when it fails, empty when it succeeds.
inline std::string run_for_errors(const std::vector<std::string>& args, const fs::path& log) {
    const int status = std::system((command_line(args) + " >/dev/null 2>" + shell_quote(log.string())).c_str());
    if (status == 0) return {};
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return "exit status " + std::to_string(status) + ": " + text.str();
}

// The media of the export tests, made once and shared by the test processes
// (ctest runs each test in a process of its own).
inline const fs::path& media_folder() {
    static const fs::path folder = [] {
        const fs::path ready = fs::temp_directory_path() / "tavelmoor-export-media-v6";
        if (fs::exists(ready / "complete")) return ready;
        const fs::path making = fs::temp_directory_path() / ("tavelmoor-export-media-" + std::to_string(::getpid()));
        fs::remove_all(making);
        fs::create_directories(making);
        const auto lavfi = [](const std::string& graph) { return std::vector<std::string>{"-f", "lavfi", "-i", graph}; };
        struct Media {
            std::string name;
            std::vector<std::string> args;
        };
        const std::vector<std::string> h264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        std::vector<Media> media = {
            // 1280x720 at 25 fps with 48 kHz stereo sound
            {"red_720p25.mp4", {}},
            // 320x240 at 29.97 fps, no sound
            {"blue_240p2997.mp4", {}},
            // portrait 1080x1920 at 60 fps with 44.1 kHz mono sound
            {"green_portrait60.mp4", {}},
            // 720x576 with pixels 16:15 wide (a 4:3 picture), 25 fps
            {"yellow_pal.mp4", {}},
            // a test pattern, 1920x1080 at 30 fps
            {"pattern_1080p30.mp4", {}},
            {"tone_mono.mp3", {}},
            {"tone_stereo.wav", {}},
            // 320x240 at 29.97 fps, no sound
            {"yellow_240p2997.mp4", {}},
            // 1 s of picture and 1.5 s of 48 kHz stereo sound
            {"short_picture.mp4", {}},
            // Matroska whose timestamps begin at 1.4 s: red, green, blue and
            // yellow for 0.5 s each, the tone heard only in the red and blue
            // parts
            {"colours_quarters.mkv", {}},
        };
        const auto add = [](std::vector<std::string>& to, std::vector<std::string> more) {
            to.insert(to.end(), more.begin(), more.end());
        };
        add(media[0].args, lavfi("color=red:size=1280x720:rate=25"));
        add(media[0].args, lavfi("sine=frequency=440:sample_rate=48000"));
        add(media[0].args, {"-ac", "2"});
        add(media[1].args, lavfi("color=blue:size=320x240:rate=30000/1001"));
        add(media[2].args, lavfi("color=0x00ff00:size=1080x1920:rate=60"));
        add(media[2].args, lavfi("sine=frequency=660:sample_rate=44100"));
        add(media[3].args, lavfi("color=yellow:size=720x576:rate=25"));
        add(media[3].args, {"-vf", "setsar=16/15"});
        add(media[4].args, lavfi("testsrc=size=1920x1080:rate=30"));
        add(media[5].args, lavfi("sine=frequency=300:sample_rate=44100"));
        add(media[6].args, lavfi("sine=frequency=600:sample_rate=48000"));
        add(media[6].args, {"-ac", "2"});
        add(media[7].args, lavfi("color=yellow:size=320x240:rate=30000/1001"));
        add(media[8].args, lavfi("color=0x00ff00:size=320x240:rate=30:duration=1"));
        add(media[8].args, lavfi("sine=frequency=500:sample_rate=48000:duration=1.5"));
        add(media[8].args, {"-ac", "2"});
        add(media[9].args, lavfi("color=red:size=160x120:rate=30:duration=0.5[a];color=0x00ff00:size=160x120:rate=30:"
                                 "duration=0.5[b];color=blue:size=160x120:rate=30:duration=0.5[c];"
                                 "color=yellow:size=160x120:rate=30:duration=0.5[d];[a][b][c][d]concat=n=4[out0]"));
        add(media[9].args, lavfi("sine=frequency=500:sample_rate=48000,volume='lt(mod(t,1),0.5)':eval=frame"));
        add(media[9].args, {"-ac", "2", "-output_ts_offset", "1.4"});
        for (std::size_t i = 0; i < media.size(); ++i) {
            std::vector<std::string> args = {ffmpeg, "-v", "error", "-y"};
            add(args, media[i].args);
            if (i <= 4 || i >= 7) add(args, h264);
            if (i == 0 || i == 2 || i >= 8) add(args, {"-c:a", "aac"});
            add(args, {"-t", "2", (making / media[i].name).string()});
            const std::string errors = run_for_errors(args, making / "log.txt");
            EXPECT_EQ(errors, "") << media[i].name;
        }
        std::ofstream(making / "complete") << "ok";
        std::error_code error;
        fs::rename(making, ready, error);
        if (error) fs::remove_all(making);  // another process was first
        return ready;
    }();
    return folder;
}

inline MediaAsset media_asset(const std::string& id, const std::string& name) {
    MediaAsset a;
    a.id = id;
    a.fileName = name;
    a.originalPath = (media_folder() / name).string();
    a.hasVideo = true;
    a.hasAudio = true;
    return a;
}

struct Probe {
    std::map<std::string, std::string> video;
    std::map<std::string, std::string> audio;
    double duration = 0;
};

inline Probe probe(const fs::path& file) {
    const std::string text =
        run_for_output({ffprobe, "-v", "error", "-show_entries",
                        "stream=codec_type,codec_name,width,height,sample_rate,channels:format=duration", file.string()});
    Probe p;
    std::map<std::string, std::string> section;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line == "[/STREAM]") {
            if (section["codec_type"] == "video") p.video = section;
            if (section["codec_type"] == "audio") p.audio = section;
        } else if (line == "[/FORMAT]") {
            p.duration = std::atof(section["duration"].c_str());
        } else if (line.starts_with("[")) {
            section.clear();
        } else if (const std::size_t eq = line.find('='); eq != std::string::npos) {
            section[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return p;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "rgb(" << c.r << "," << c.g << "," << c.b << ")";
}

struct DecodedFrame {
    int width = 0;
    int height = 0;
    std::string rgb;  // width * height * 3 bytes

    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        if (i + 2 >= rgb.size()) return {-1, -1, -1};
        return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                static_cast<unsigned char>(rgb[i + 2])};
    }
};

inline DecodedFrame frame_at(const fs::path& file, double seconds, int width, int height) {
    return {width, height,
            run_for_output({ffmpeg, "-v", "error", "-ss", std::to_string(seconds), "-i", file.string(), "-frames:v",
                            "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"})};
}

// Every frame of a file's picture, scaled to width x height.
inline std::vector<DecodedFrame> all_frames(const fs::path& file, int width, int height) {
    const std::string rgb = run_for_output({ffmpeg, "-v", "error", "-i", file.string(), "-vf",
                                            "scale=" + std::to_string(width) + ":" + std::to_string(height), "-f",
                                            "rawvideo", "-pix_fmt", "rgb24", "-"});
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    std::vector<DecodedFrame> frames;
    for (std::size_t at = 0; at + size <= rgb.size(); at += size) frames.push_back({width, height, rgb.substr(at, size)});
    return frames;
}

inline void save_png(const fs::path& file, double seconds, const fs::path& png) {
    run_for_errors({ffmpeg, "-v", "error", "-y", "-ss", std::to_string(seconds), "-i", file.string(), "-frames:v",
                    "1", png.string()},
                   png.string() + ".log");
}

// Root mean square of the sound in [seconds, seconds + length): as mono, or
// of one channel when `channel` is 0 or more.
inline double loudness_at(const fs::path& file, double seconds, double length = 0.2, int channel = -1) {
    std::vector<std::string> args = {ffmpeg, "-v", "error", "-ss", std::to_string(seconds), "-t",
                                     std::to_string(length), "-i", file.string(), "-vn"};
    if (channel >= 0) {
        args.push_back("-af");
        args.push_back("pan=mono|c0=c" + std::to_string(channel));
    }
    for (const char* arg : {"-ac", "1", "-ar", "8000", "-f", "f32le", "-"}) args.push_back(arg);
    const std::string samples = run_for_output(args);
    const std::size_t count = samples.size() / sizeof(float);
    if (count == 0) return -1;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float v;
        std::memcpy(&v, samples.data() + i * sizeof(float), sizeof v);
        sum += static_cast<double>(v) * v;
    }
    return std::sqrt(sum / count);
}

inline bool near(Rgb actual, Rgb expected, int tolerance = 40) {
    return std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
           std::abs(actual.b - expected.b) <= tolerance;
}

inline constexpr Rgb black{0, 0, 0};
inline constexpr Rgb red{255, 0, 0};
inline constexpr Rgb blue{0, 0, 255};
inline constexpr Rgb green{0, 255, 0};
inline constexpr Rgb yellow{255, 255, 0};

// Renders the project as the render command does, segments and join
// included; with `most_pictures`, segments read at most that many clip
// pictures (1 cuts the timeline at nearly every clip). Returns the command's
// failure text, or nothing when the export succeeded. An FFmpeg run that
// hangs is stopped by the test's own time limit.
inline std::string export_project(const VideoProject& project, const fs::path& folder, const fs::path& output,
                                  std::optional<std::size_t> most_pictures = std::nullopt) {
    static int exports = 0;
    const std::string job = "export-test-" + std::to_string(::getpid()) + "-" + std::to_string(++exports);
    auto prepared = prepare_project_export(project, output.string(), job, most_pictures);
    if (!prepared) return "prepare: " + prepared.error();
    EventLog log;
    auto answer = run_export(*log.host(), *prepared, job, output.string());
    fs::remove_all(fs::temp_directory_path() / "tavelmoor-videoeditor" / job);
    return answer ? std::string() : answer.error();
}

}  // namespace tavelmoor::testing
