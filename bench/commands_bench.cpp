// The cost of the commands around the tools they run: a probe through
// probe_media_file against ffprobe run directly on the same file, and an
// export through render_project against ffmpeg run directly with the same
// arguments. Runs alternate between the two sides; the medians and their
// ratio are printed (goal: the command within 3 % of the tool alone).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "json/value.h"
#include "platform/child_process.h"
#include "platform/headless_host.h"
#include "commands/job_folder.h"
#include "commands/render_command.h"

extern char** environ;

namespace {

using namespace tavelmoor;
namespace fs = std::filesystem;

const fs::path build_dir = TAVELMOOR_BUILD_DIR;

// Runs a program directly, its output thrown away, and waits for it.
bool run_direct(const fs::path& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string name = program.string();
    argv.push_back(name.data());
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int error = posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_command(const std::string& name, const std::string& args_json) {
    auto host = std::make_shared<platform::HeadlessHost>(nullptr);
    auto args = json::parse(args_json);
    return args && platform::invoke_and_wait(host, name, std::move(*args)).has_value();
}

struct Cost {
    double wall = 0;  // seconds
    double cpu = 0;   // seconds of this process and its reaped children
};

double cpu_seconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

Cost cost_of(const std::function<bool()>& run) {
    double cpu_before = cpu_seconds();
    auto start = std::chrono::steady_clock::now();
    if (!run()) {
        std::fprintf(stderr, "a benchmark run failed\n");
        std::exit(1);
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), cpu_seconds() - cpu_before};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void report(const char* what, const char* measure, const std::vector<double>& command, const std::vector<double>& tool) {
    double c = median(command), d = median(tool);
    std::printf("%-7s %-15s command %8.2f ms, tool alone %8.2f ms, ratio %.3f (%+.1f %%)\n", what, measure, c * 1e3,
                d * 1e3, c / d, (c / d - 1) * 100);
}

// Wall time is what the user waits; on a busy machine it carries the other
// load's noise, so the CPU time spent (ours and the tool's) and the fastest
// run are shown beside it.
void compare(const char* what, int rounds, const std::function<bool()>& command, const std::function<bool()>& direct) {
    cost_of(command);  // warm the page cache and the loader
    cost_of(direct);
    std::vector<double> command_wall, tool_wall, command_cpu, tool_cpu;
    for (int i = 0; i < rounds; ++i) {
        Cost c = cost_of(command);
        Cost d = cost_of(direct);
        command_wall.push_back(c.wall);
        tool_wall.push_back(d.wall);
        command_cpu.push_back(c.cpu);
        tool_cpu.push_back(d.cpu);
    }
    report(what, "wall, median:", command_wall, tool_wall);
    auto fastest = [](const std::vector<double>& v) { return std::vector<double>{*std::min_element(v.begin(), v.end())}; };
    report("", "wall, fastest:", fastest(command_wall), fastest(tool_wall));
    report("", "cpu, median:", command_cpu, tool_cpu);
}

std::string project_json(const std::string& media, double seconds) {
    std::string t = std::to_string(seconds);
    std::string clip = "{\"id\":\"c1\",\"assetId\":\"a1\",\"trackStart\":0,\"trackEnd\":" + t +
                       ",\"sourceIn\":0,\"sourceOut\":" + t +
                       ",\"volume\":1,\"colorCorrection\":{\"brightness\":0,\"contrast\":0,\"saturation\":0,"
                       "\"exposure\":0,\"whiteBalanceKelvinShift\":0,\"lutFileName\":null},\"transitionIn\":null,"
                       "\"textOverlays\":[{\"id\":\"o1\",\"text\":\"Tavelmoor\",\"x\":0.5,\"y\":0.5,\"fontFamily\":"
                       "\"Inter\",\"fontSize\":32,\"color\":\"#ffffff\",\"startOffset\":0,\"endOffset\":" +
                       t + ",\"fadeInSeconds\":0.5,\"fadeOutSeconds\":0.5}]}";
    auto track = [&](const char* id, const char* type) {
        return std::string("{\"id\":\"") + id + "\",\"type\":\"" + type +
               "\",\"index\":0,\"name\":\"T\",\"muted\":false,\"locked\":false,\"clips\":[" + clip + "]}";
    };
    return "{\"schemaVersion\":\"1.0\",\"id\":\"p\",\"name\":\"Bench\",\"fps\":30,\"resolution\":{\"width\":640,"
           "\"height\":360},\"mediaAssets\":[{\"id\":\"a1\",\"fileName\":\"clip.mp4\",\"originalPath\":" +
           json::quote(media) + ",\"durationSeconds\":" + t + ",\"hasVideo\":true,\"hasAudio\":true}],\"tracks\":[" +
           track("v", "video") + "," + track("a", "audio") +
           "],\"exportSettings\":{\"codec\":\"h264\",\"qualityPreset\":\"medium\",\"fileName\":\"e.mp4\"}}";
}

}  // namespace

int main() {
    // The commands find their tools beside the running executable, as in the
    // program; the benchmark lies one folder below them.
    auto own = platform::own_executable_folder();
    if (!own) return 1;
    for (const char* tool : {"ffmpeg", "ffprobe"}) {
        std::error_code ignored;
        if (!fs::exists(*own / tool)) fs::create_symlink(build_dir / tool, *own / tool, ignored);
    }

    fs::path folder = fs::temp_directory_path() / ("tavelmoor-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::string clip = (folder / "clip.mp4").string();
    std::string make = (build_dir / "ffmpeg").string() +
                       " -nostdin -v error -y -f lavfi -i testsrc=size=640x360:rate=30 -f lavfi -i sine=sample_rate=48000"
                       " -t 3 -pix_fmt yuv420p -c:v libx264 -preset ultrafast -c:a aac -shortest '" +
                       clip + "'";
    if (std::system(make.c_str()) != 0) return 1;

    std::string probe_args = "{\"path\":" + json::quote(clip) + "}";
    compare(
        "probe", 150, [&] { return run_command("probe_media_file", probe_args); },
        [&] {
            return run_direct(build_dir / "ffprobe",
                              {"-v", "quiet", "-print_format", "json", "-show_format", "-show_streams", clip});
        });

    std::string project = project_json(clip, 3);
    std::string output = (folder / "export.mp4").string();
    std::string job = "bench-" + std::to_string(::getpid());
    std::vector<std::string> direct_args;
    {
        // The command line of the export's one FFmpeg run; the export's own
        // claims end with it.
        auto prepared = prepare_export(project, output, job);
        if (!prepared) {
            std::fprintf(stderr, "%s\n", prepared.error().c_str());
            return 1;
        }
        direct_args = prepared->runs.back().ffmpeg_args;
        std::remove(prepared->partial_path.c_str());
    }
    std::string render_args = "{\"projectJson\":" + json::quote(project) + ",\"outputPath\":" + json::quote(output) +
                              ",\"jobId\":" + json::quote(job) + "}";
    compare(
        "export", 20, [&] { return run_command("render_project", render_args); },
        [&] { return run_direct(build_dir / "ffmpeg", direct_args); });

    fs::remove_all(folder);
    if (auto job_folder = overlay_folder_for_job(job)) fs::remove_all(*job_folder);
    return 0;
}
