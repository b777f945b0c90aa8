/*
 * Builds, as plain strings, the FFmpeg input arguments and filter chains that the render tests
 * compare with the renderer's output. Each chain helper ends its text in a bracketed output label,
 * and later helpers take earlier labels as inputs, so a test wires a graph by label: clip and gap
 * chains are joined per track, tracks are overlaid onto the canvas, and audio chains are joined
 * the same way. Every value arrives as finished text, so numbers must be written exactly as the
 * renderer prints them.
 */
#pragma once
// The filter texts the render tests expect, written out by hand so that a
// change to any template shows up as a difference.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "render/number_format.h"

namespace tavelmoor::testing {

// Output frame size as text; the defaults are the 320 by 240 size that tests leave out.
struct Frame {
    std::string width = "320";
    std::string height = "240";
};

// Expected eq and colortemperature values as text; the defaults are the neutral values video_clip
// checks for.
struct Color {
    std::string brightness = "0";
    std::string contrast = "1";
    std::string saturation = "1";
    std::string temperature = "6500";
};

// One clip's input: its file seeked to the clip's piece, named as the file
// itself from the current folder.
inline std::vector<std::string> clip_input(const std::string& path, const std::string& seek,
                                           const std::string& length, bool picture = true) {
    // An empty path stays empty and an absolute one is kept; a relative one is joined to the
    // working directory at the time of the call.
    const std::string file = path.empty() || path.starts_with('/') ? path
                                                                     : std::filesystem::current_path().string() + "/" + path;
    // A picture input begins up to a quarter of a second before its clip, a
    // sound input up to a second.
    const double at = std::stod(seek);
    // Worked: seek 1 on a picture gives lead 0.25, so it seeks to 0.75 s and reads the length plus
    // 0.25; seek 0 gives lead 0, so there is no -ss and the length is unchanged.
    const double lead = std::min(picture ? 0.25 : 1.0, at);
    // One decoding thread, no filter reinitialisation, and only the stream the input is for: -an
    // drops sound from a picture input, -vn picture from a sound input.
    std::vector<std::string> input = {"-threads", "1", "-reinit_filter", "0", picture ? "-an" : "-vn"};
    if (at - lead > 0) input.insert(input.end(), {"-ss", format_number(at - lead)});
    // With a lead the length grows by it and is reformatted; without one the caller's text passes
    // through unchanged.
    input.insert(input.end(), {"-t", lead > 0 ? format_number(std::stod(length) + lead) : length, "-i", "file:" + file});
    return input;
}

inline std::vector<std::string> input_list(const std::vector<std::vector<std::string>>& inputs) {
    std::vector<std::string> all;
    for (const auto& input : inputs) all.insert(all.end(), input.begin(), input.end());
    return all;
}

// A neutral colour correction has no eq and no colortemperature.
inline std::string video_clip(const std::string& input, const std::string& frames, const std::string& label,
                              Frame f = {}, Color c = {}, const std::string& shift = "0.002") {
    // Compared as text, so only these exact strings count as neutral.
    const bool neutral =
        c.brightness == "0" && c.contrast == "1" && c.saturation == "1" && c.temperature == "6500";
    const std::string correction = neutral ? "" : "eq=brightness=" + c.brightness + ":contrast=" + c.contrast +
                                                      ":saturation=" + c.saturation +
                                                      ",colortemperature=temperature=" + c.temperature + ",";
    // Shifts timestamps back by shift, resamples to 30 fps, squares the pixels, fits the picture
    // into the frame, applies any correction, pads it centred with transparent black, extends it
    // and trims it to exactly frames frames, so a 5 s clip is expected as "150".
    return "[" + input + ":v]setpts=PTS-" + shift + "/TB,fps=30:start_time=0:round=up,settb=AVTB,scale=iw*sar:ih,scale=" + f.width + ":" +
           f.height + ":force_original_aspect_ratio=decrease," + correction + "format=yuva420p,pad=" + f.width + ":" + f.height +
           ":(ow-iw)/2:(oh-ih)/2:color=black@0.0,setsar=1,tpad=stop=-1:stop_mode=clone,tpad=stop=-1:stop_mode=add:color=black@0.0,setpts=N/FRAME_RATE/TB,trim=end_frame=" + frames +
           "[" + label + "]";
}

// A transparent stretch at 30 fps, used for gaps and empty tracks.
inline std::string transparent(const std::string& duration, const std::string& label, Frame f = {}) {
    return "color=color=black@0.0:size=" + f.width + "x" + f.height + ":duration=" + duration +
           ":rate=30,format=yuva420p[" + label + "]";
}

inline std::string video_join(const std::string& a, const std::string& b, const std::string& label) {
    return "[" + a + "][" + b + "]concat=n=2:v=1:a=0,setpts=N/30/TB[" + label + "]";
}

// offset is in seconds from the start of a, where b begins to blend in.
inline std::string fade(const std::string& a, const std::string& b, const std::string& duration,
                        const std::string& offset, const std::string& label) {
    return "[" + a + "][" + b + "]xfade=transition=fade:duration=" + duration + ":offset=" + offset +
           ",setpts=N/30/TB[" + label + "]";
}

inline std::string canvas(const std::string& total, Frame f = {}) {
    return "color=color=black:size=" + f.width + "x" + f.height + ":duration=" + total +
           ":rate=30,format=yuva420p[base_canvas]";
}

inline std::string stack(const std::string& below, const std::string& track, const std::string& total,
                         const std::string& label) {
    return "[" + below + "][" + track + "]overlay=0:0:format=auto,trim=end=" + total + "[" + label + "]";
}

// Converts to 48 kHz stereo starting at zero, scales by volume, pads with endless silence and cuts
// at samples, so 5 s is "240000".
inline std::string audio_clip(const std::string& input, const std::string& volume, const std::string& samples,
                              const std::string& label) {
    return "[" + input + ":a]aformat=sample_rates=48000:channel_layouts=stereo,aresample=async=1:first_pts=0,volume=" +
           volume + ",apad,atrim=end_sample=" + samples + ",asetpts=N/SR/TB[" + label + "]";
}

inline std::string silence(const std::string& samples, const std::string& label) {
    return "anullsrc=channel_layout=stereo:sample_rate=48000,atrim=end_sample=" + samples + "[" + label + "]";
}

inline std::string audio_join(const std::string& a, const std::string& b, const std::string& label) {
    return "[" + a + "][" + b + "]concat=n=2:v=0:a=1[" + label + "]";
}

// The graph's text: the options of the scalers that FFmpeg inserts, then
// the filters.
inline std::string join_filters(const std::vector<std::string>& filters) {
    // The scaler options come first even when there are no filters.
    std::string joined = "sws_flags=bicubic:threads=1;";
    bool first = true;
    for (const std::string& f : filters) {
        joined += (first ? "" : ";") + f;
        first = false;
    }
    return joined;
}

}  // namespace tavelmoor::testing
