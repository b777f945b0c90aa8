/*
 * Appends a black canvas of the frame size and project length, then overlays each video track's
 * output on the previous result and trims each result to that length.
 */
#include "render/compositing.h"

#include "render/filter_template.h"
#include "render/number_format.h"

namespace tavelmoor {

std::string append_canvas_and_stacking(std::vector<std::string>& filters, Resolution frame, double total,
                                       const std::vector<std::string>& video_outputs) {
    std::string current(base_canvas_label);
    const std::string length = format_number(total);
    filters.push_back(fill_template(base_canvas_template,
                                    {format_count(frame.width), format_count(frame.height), length, current}));
    for (std::size_t i = 0; i < video_outputs.size(); ++i) {
        // The labels are composite_0, composite_1 and so on. Each composite becomes the lower
        // input of the next overlay, so later tracks lie on top. With no outputs, base_canvas is
        // returned.
        std::string composite = fill_template(composite_label_template, {format_count(i)});
        filters.push_back(fill_template(stacking_template, {current, video_outputs[i], length, composite}));
        current = std::move(composite);
    }
    return current;
}

}  // namespace tavelmoor
