/*
 * Parses the whole text as one project record, then requires that only whitespace follows it, and
 * turns the first fault's end offset into a line and column.
 */
#include "project/parse_project.h"

#include "json/reader.h"
#include "project/record_readers.h"

namespace tavelmoor {
namespace {

ReadError read_error(std::string_view text, json::Fault fault) {
    const json::Location at = json::locate(text, fault.end);
    return ReadError{std::move(fault.message), at.line, at.column};
}

}  // namespace

std::string to_text(const ReadError& error) {
    return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
}

std::expected<VideoProject, ReadError> parse_project_json(std::string_view text) {
    json::Reader r;
    r.text = text;
    VideoProject project;
    if (!parse_video_project(r, project)) return std::unexpected(read_error(text, std::move(r.fault)));
    // A complete project followed by anything other than whitespace, such as a second object, is
    // refused.
    if (json::peek_after_whitespace(r) != -1) {
        json::fail_here(r, "trailing characters");
        return std::unexpected(read_error(text, std::move(r.fault)));
    }
    return project;
}

}  // namespace tavelmoor
