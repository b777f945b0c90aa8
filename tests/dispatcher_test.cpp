// The command dispatcher: exact names, the argument errors in the command's
// order, and tasks that run side by side without waiting for each other.

#include "commands/command_dispatcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "command_harness.h"

namespace tavelmoor {
namespace {

using testing::error_of;
using testing::invoke;

// Each name is one letter case, one space, a suffix, a newline or a prefix away from
// "probe_media_file" or "render_project", besides the empty name and "open".
TEST(Dispatcher, DeclinesEveryNameButTheTwoExactOnesWithoutAnswering) {
    const char* names[] = {"Probe_media_file", "PROBE_MEDIA_FILE", "probe_media_file ", " probe_media_file",
                           "probe_media",      "probe_media_files", "render_Project",   "render_project\n",
                           "plugin:probe_media_file", "",           "open"};
    for (const char* name : names) {
        // Records whether the answer callback ran, since a declined name must not call it at all.
        bool answered = false;
        Call call{name, json::Value{json::Object{}}, std::make_shared<platform::HeadlessHost>(nullptr),
                  [&](Outcome) { answered = true; }};
        // A false return means the dispatcher did not take the call.
        EXPECT_FALSE(command_dispatcher(std::move(call))) << name;
        EXPECT_FALSE(answered) << name;
        // The same name sent through the harness comes back as the "not found" error, so a
        // declined name and the error the caller sees go together.
        auto [outcome, events] = invoke(name, "{}");
        EXPECT_EQ(error_of(outcome), "Command " + std::string(name) + " not found");
    }
}

TEST(Dispatcher, ReturnsBeforeTheTaskAnswers) {
    // The reply waits until the dispatcher has returned; an answer given on
    // the dispatcher's own thread would never get past it.
    std::promise<void> returned;
    // Shared so that the callback, which may run on another thread, can wait on it while the test
    // still holds the promise.
    std::shared_future<void> dispatcher_returned = returned.get_future().share();
    std::promise<Outcome> answer;
    Call call{"probe_media_file", json::Value{json::Object{}}, std::make_shared<platform::HeadlessHost>(nullptr),
              [&](Outcome outcome) {
                  dispatcher_returned.wait();
                  answer.set_value(std::move(outcome));
              }};
    // True means the probe command was taken; its answer can only arrive later through the
    // callback.
    EXPECT_TRUE(command_dispatcher(std::move(call)));
    returned.set_value();
    // The arguments hold no path, so the probe's outcome is an error; get() also waits until the
    // callback has finished.
    EXPECT_FALSE(answer.get_future().get());
}

TEST(Dispatcher, RenderArgumentsAreTakenInOrderAndTheFirstFailureAnswers) {
    struct Case {
        const char* args;
        const char* error;
    };
    // The keys are checked as projectJson, outputPath, jobId, and the first missing or mistyped
    // one is reported. For example, the first case lacks projectJson and also has a null jobId,
    // yet only projectJson is named; the third has a fine outputPath but an object for
    // projectJson, so projectJson is named.
    const Case cases[] = {
        {R"({"jobId":null})", "invalid args `projectJson` for command `render_project`: "
                              "command render_project missing required key projectJson"},
        {R"({"projectJson":"{}","jobId":null})", "invalid args `outputPath` for command `render_project`: "
                                                 "command render_project missing required key outputPath"},
        {R"({"projectJson":{"tracks":[]},"outputPath":"/tmp/x.mp4","jobId":"j"})",
         "invalid args `projectJson` for command `render_project`: invalid type: map, expected a string"},
        {R"({"projectJson":"{}","outputPath":false,"jobId":"j"})",
         "invalid args `outputPath` for command `render_project`: invalid type: boolean `false`, expected a string"},
        {R"({"projectJson":"{}","outputPath":"/tmp/x.mp4","jobId":1.5})",
         "invalid args `jobId` for command `render_project`: invalid type: floating point `1.5`, expected a string"},
        {R"({"projectJson":"{}","outputPath":"/tmp/x.mp4"})", "invalid args `jobId` for command `render_project`: "
                                                              "command render_project missing required key jobId"},
    };
    for (const Case& c : cases) {
        auto [outcome, events] = invoke("render_project", c.args);
        EXPECT_EQ(error_of(outcome), c.error) << c.args;
        // A rejected argument list sends no progress events.
        EXPECT_TRUE(events.empty());
    }
}

TEST(Dispatcher, EmptyStringArgumentsReachTheCommand) {
    // The empty project text is taken and handed to the reader.
    auto [outcome, events] = invoke("render_project", R"({"projectJson":"","outputPath":"","jobId":""})");
    // The error comes from reading the project, not from checking the arguments, so empty strings
    // get past the argument stage.
    EXPECT_TRUE(error_of(outcome).starts_with("invalid project JSON: ")) << error_of(outcome);
}

// Two exports whose FFmpeg waits on a FIFO for its input, and a probe that
// answers while both still wait; then both exports get their input and each
// answers its own call with events of its own job id.
TEST(Dispatcher, TasksRunSideBySideAndEachAnswersItsOwnCall) {
    std::filesystem::path folder = testing::scratch_folder("dispatch");
    std::filesystem::path clip = folder / "clip.ts";
    testing::make_clip(clip, 1);
    testing::EventLog log;
    std::vector<std::filesystem::path> fifos = {folder / "in-a.ts", folder / "in-b.ts"};
    std::vector<std::future<Outcome>> exports;
    // The process id keeps the job ids and their overlay folders apart from those of other test
    // processes running at the same time.
    std::string job_prefix = "dispatch-" + std::to_string(::getpid()) + "-";
    for (std::size_t i = 0; i < fifos.size(); ++i) {
        // A FIFO opened for reading blocks until a writer opens it, so each export's FFmpeg waits
        // here until the feeders below write.
        ASSERT_EQ(::mkfifo(fifos[i].c_str(), 0600), 0);
        std::string output = (folder / ("out-" + std::to_string(i) + ".mp4")).string();
        exports.push_back(testing::invoke_async(
            log.host(), "render_project",
            testing::render_args(testing::one_clip_project(fifos[i].string(), 1, false), output,
                                 job_prefix + std::to_string(i))));
    }

    auto probe = testing::invoke_async(log.host(), "probe_media_file", "{\"path\":" + json::quote(clip.string()) + "}");
    // The probe must answer while both exports are still blocked, so a task does not wait for the
    // ones started before it.
    Outcome probed = probe.get();
    ASSERT_TRUE(probed) << probed.error();
    EXPECT_TRUE(probed->starts_with(R"({"fileName":"clip.ts",)"));
    // Both exports still wait for their input; an export that has already
    // answered would leave its FIFO without a reader.
    for (auto& pending : exports)
        ASSERT_EQ(pending.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << error_of(pending.get());

    std::ifstream source(clip, std::ios::binary);
    // The clip is read once and shared by both feeder threads.
    std::string bytes((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    std::vector<std::thread> feeders;
    for (const auto& fifo : fifos)
        feeders.emplace_back([&bytes, fifo] { std::ofstream(fifo, std::ios::binary) << bytes; });
    for (auto& feeder : feeders) feeder.join();

    // Each future answers with its own output path, quoted as JSON, so no answer went to the other
    // call.
    for (std::size_t i = 0; i < exports.size(); ++i) {
        Outcome outcome = exports[i].get();
        ASSERT_TRUE(outcome) << outcome.error();
        EXPECT_EQ(*outcome, json::quote((folder / ("out-" + std::to_string(i) + ".mp4")).string()));
    }
    // finals[0] counts done events of job 0 and finals[1] those of job 1; the comparison with
    // job_prefix + "1" gives the index 0 or 1.
    int finals[2] = {0, 0};
    for (const auto& event : log.events()) {
        json::Value payload = testing::parse_or_fail(event.payload);
        const std::string* job = payload.find("jobId")->as_string();
        // Every logged event must carry one of the two job ids, so neither export sent events
        // under another id.
        ASSERT_TRUE(job && (*job == job_prefix + "0" || *job == job_prefix + "1")) << event.payload;
        if (*payload.find("done")->as_bool()) ++finals[*job == job_prefix + "1"];
    }
    EXPECT_EQ(finals[0], 1);
    EXPECT_EQ(finals[1], 1);
    std::filesystem::remove_all(folder);
    // The overlay folders are named after the job ids and lie outside the scratch folder, so they
    // are removed one by one.
    for (int i = 0; i < 2; ++i) std::filesystem::remove_all(testing::overlay_root() / (job_prefix + std::to_string(i)));
}

}  // namespace
}  // namespace tavelmoor
