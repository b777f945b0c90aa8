/*
 * Builds the user's failure text for a child program from its platform::Terminated record.
 * abnormal_termination covers a run stopped for silence or ended by a signal without an exit code.
 * termination_failure tries that first and otherwise reports the exit code, with -1 when none was
 * recorded. Small helpers turn counts, durations and signal numbers into words and append the
 * error-stream tail.
 */
#include "commands/child_failure.h"

#include <string.h>

namespace tavelmoor {
namespace {

std::string counted(long long count, std::string_view unit) {
    std::string text = std::to_string(count);
    text.append(" ").append(unit);
    // Every count but 1 takes the plural, so 0 gives "0 seconds".
    if (count != 1) text.push_back('s');
    return text;
}

// Whole minutes or seconds as such, anything finer in seconds with its
// decimals ("0.25 seconds").
std::string duration_text(std::chrono::milliseconds length) {
    const long long ms = length.count();
    // For example, 120000 ms gives "2 minutes", while 90000 ms is not a whole number of minutes
    // and falls through to "90 seconds".
    if (ms >= 60'000 && ms % 60'000 == 0) return counted(ms / 60'000, "minute");
    if (ms % 1000 == 0) return counted(ms / 1000, "second");
    // Adding 1000 and dropping the first digit pads the milliseconds to three digits. For example,
    // 1250 ms gives "1250", then "250", trimmed to "25", so "1.25 seconds"; 5 ms gives "0.005
    // seconds". The trimming loop cannot empty the string, since ms % 1000 is non-zero here.
    std::string fraction = std::to_string(1000 + ms % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    return std::to_string(ms / 1000) + "." + fraction + " seconds";
}

std::string signal_text(int number) {
    std::string text = "signal " + std::to_string(number);
    // sigabbrev_np gives the name without its SIG prefix, or null for an unknown number; in that
    // case only the number is shown.
    if (const char* abbreviation = ::sigabbrev_np(number)) text.append(" (SIG").append(abbreviation).append(")");
    return text;
}

std::string with_tail(std::string text, std::string_view stderr_tail) {
    if (!stderr_tail.empty()) text.append(": ").append(stderr_tail);
    return text;
}

}  // namespace

std::optional<std::string> abnormal_termination(std::string_view program, const platform::Terminated& end,
                                                std::string_view stderr_tail) {
    // Silence is checked first, so a child stopped for silence is reported that way even when it
    // also carries a signal.
    if (end.silenced_after)
        return with_tail(std::string(program) + " gave no output for " + duration_text(*end.silenced_after) +
                             " and was stopped",
                         stderr_tail);
    // A signal counts only when no exit code was recorded.
    if (end.signal && !end.code)
        return with_tail(std::string(program) + " was ended by " + signal_text(*end.signal), stderr_tail);
    return std::nullopt;
}

std::string termination_failure(std::string_view program, const platform::Terminated& end,
                                std::string_view stderr_tail) {
    if (auto abnormal = abnormal_termination(program, end, stderr_tail)) return std::move(*abnormal);
    std::string text(program);
    text.append(" exited with code ").append(std::to_string(end.code.value_or(-1))).append(": ");
    text.append(stderr_tail);
    return text;
}

}  // namespace tavelmoor
