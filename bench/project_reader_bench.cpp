// Reading a large project document (about 10 MB: 20 tracks of 1000 clips with
// colour corrections, transitions, text overlays and the keys the page
// writes that the reader skips) with parse_project_json, compared with
// nlohmann::json and simdjson's DOM parser on the same text.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "project/parse_project.h"

#if __has_include(<nlohmann/json.hpp>)
#include <nlohmann/json.hpp>
#define HAVE_NLOHMANN 1
#endif
#if __has_include(<simdjson.h>)
#include <simdjson.h>
#define HAVE_SIMDJSON 1
#endif

namespace {

// A deterministic id of UUID shape.
std::string uuid(std::uint64_t n) {
    char text[40];
    std::snprintf(text, sizeof text, "%08llx-%04llx-4%03llx-8%03llx-%012llx", static_cast<unsigned long long>(n * 2654435761u & 0xffffffff),
                  static_cast<unsigned long long>(n & 0xffff), static_cast<unsigned long long>(n >> 4 & 0xfff),
                  static_cast<unsigned long long>(n >> 8 & 0xfff), static_cast<unsigned long long>(n * 40503u));
    return text;
}

// A number as JSON.stringify writes it: the shortest text that reads back
// as the same double, so sums such as 0.5 + 0.1 * 3 or frame times such as
// 100 / 30 come out with all 16 or 17 digits (3.3333333333333335). Fixed
// notation matches it for the magnitudes used here (1e-6 up to 1e21).
std::string number(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

// The document as the page writes it: compact, keys in declaration order.
std::string make_document(int tracks, int clips_per_track) {
    std::string doc = R"({"schemaVersion":"1.0","id":")" + uuid(1) +
                      R"(","name":"Benchmark project","fps":30,"resolution":{"width":1920,"height":1080},"mediaAssets":[)";
    for (int a = 0; a < 50; ++a) {
        if (a) doc += ',';
        doc += R"({"id":")" + uuid(100 + a) + R"(","fileName":"clip_)" + std::to_string(a) +
               R"(.mp4","originalPath":"/home/user/Videos/Urlaub \"2025\"/clip_)" + std::to_string(a) +
               R"(.mp4","durationSeconds":)" + number(10 + a * 1.25) +
               R"(,"hasVideo":true,"hasAudio":true,"width":1920,"height":1080})";
    }
    doc += R"(],"tracks":[)";
    std::uint64_t n = 1000;
    for (int t = 0; t < tracks; ++t) {
        if (t) doc += ',';
        const bool video = t % 2 == 0;
        doc += R"({"id":")" + uuid(n++) + R"(","type":")" + (video ? "video" : "audio") + R"(","index":)" +
               std::to_string(t / 2) + R"(,"name":")" + (video ? "Video " : "Audio ") + std::to_string(t / 2 + 1) +
               R"(","muted":false,"locked":false,"clips":[)";
        for (int c = 0; c < clips_per_track; ++c) {
            if (c) doc += ',';
            // Positions snapped to frames of 30 fps on two tracks of three.
            const double start = c * 4.0 + (t % 3) * 10 / 30.0;
            doc += R"({"id":")" + uuid(n++) + R"(","assetId":")" + uuid(100 + (c + t) % 50) + R"(","trackStart":)" +
                   number(start) + R"(,"trackEnd":)" + number(start + 3.75) + R"(,"sourceIn":)" + number(c % 7 * 0.5) +
                   R"(,"sourceOut":)" + number(c % 7 * 0.5 + 3.75) + R"(,"volume":)" + number(0.5 + c % 10 * 0.1) +
                   R"(,"colorCorrection":{"brightness":)" + number((c % 21 - 10) * 0.05) + R"(,"contrast":)" +
                   number((c % 11 - 5) * 0.1) + R"(,"saturation":0,"exposure":)" + number((c % 5) * 0.2) +
                   R"(,"whiteBalanceKelvinShift":)" + std::to_string((c % 9 - 4) * 250) +
                   R"(,"lutFileName":null},"transitionIn":)" +
                   (c % 4 == 0 ? std::string("null") : R"({"type":"crossfade","durationSeconds":0.5})") +
                   R"(,"textOverlays":[)";
            if (video) {
                doc += R"({"id":")" + uuid(n++) + R"(","text":"Szene )" + std::to_string(c) +
                       R"( – Titel\nZweite Zeile","x":0.5,"y":0.85,"fontFamily":"Inter","fontSize":48,"color":"#ffffff","startOffset":0.25,"endOffset":3.5,"fadeInSeconds":0.5,"fadeOutSeconds":0.5})";
            }
            doc += "]}";
        }
        doc += "]}";
    }
    doc += R"(],"exportSettings":{"codec":"h264","qualityPreset":"high","fileName":"export.mp4"},)"
           R"("createdAt":"2026-01-01T00:00:00.000Z","updatedAt":"2026-01-02T12:30:00.000Z"})";
    return doc;
}

const std::string& document() {
    static const std::string doc = make_document(20, 1000);
    return doc;
}

void BM_parse_project_json(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        auto project = tavelmoor::parse_project_json(doc);
        if (!project) {
            state.SkipWithError(tavelmoor::to_text(project.error()).c_str());
            break;
        }
        benchmark::DoNotOptimize(project);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_parse_project_json)->Unit(benchmark::kMillisecond);

#ifdef HAVE_NLOHMANN
void BM_nlohmann_json(benchmark::State& state) {
    const std::string& doc = document();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(doc);
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_nlohmann_json)->Unit(benchmark::kMillisecond);
#endif

#ifdef HAVE_SIMDJSON
void BM_simdjson_dom(benchmark::State& state) {
    const simdjson::padded_string doc(document());
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto element = parser.parse(doc);
        if (element.error()) {
            state.SkipWithError(simdjson::error_message(element.error()));
            break;
        }
        benchmark::DoNotOptimize(element);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * doc.size()));
}
BENCHMARK(BM_simdjson_dom)->Unit(benchmark::kMillisecond);
#endif

// Prints the usual table, then the throughput of each reader in MB/s
// (10^6 bytes; the best of the repetitions) and the ratios to
// parse_project_json.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (run.run_type != Run::RT_Iteration || run.error_occurred || rate == run.counters.end()) continue;
            // With repetitions, the best run: the one least disturbed by
            // whatever else the machine does.
            double& best = mb_per_second_[run.run_name.function_name];
            best = std::max(best, rate->second.value / 1e6);
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto ours = mb_per_second_.find("BM_parse_project_json");
        std::printf("\ndocument: %.1f MB\n", document().size() / 1e6);
        for (const auto& [name, rate] : mb_per_second_) std::printf("%-24s %8.0f MB/s\n", name.c_str(), rate);
        if (ours == mb_per_second_.end()) return;
        for (const auto& [name, rate] : mb_per_second_) {
            if (name != ours->first) std::printf("parse_project_json / %s: %.2fx\n", name.c_str() + 3, ours->second / rate);
        }
    }

private:
    std::map<std::string, double> mb_per_second_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
