#pragma once
// Runs a prepared export: its FFmpeg runs one after the other (the segments,
// then their join), with render-progress events as one percentage over the
// whole export, then checks the written file and puts it in the target's
// place. The first run that fails ends the export with its failure text; the
// segments are removed in any case, and the file at the target is replaced
// only by a whole export.

#include <expected>
#include <string>
#include <string_view>

#include "commands/host.h"
#include "commands/render_command.h"

namespace tavelmoor {

std::expected<std::string, std::string> run_export(AppHandle& app, PreparedExport& prepared, std::string_view job_id,
                                                   const std::string& output_path);

}  // namespace tavelmoor
