#pragma once
// A stretch of the timeline that one FFmpeg run renders on its own: from a
// start on the 30 fps frame grid to an end on that grid, or to the project's
// end. Its picture and sound begin at its start; what lies outside it is
// left out, so that its graph holds only the clips it shows.

namespace tavelmoor {

struct TimelineWindow {
    double start = 0;  // seconds
    double end = 0;    // seconds
};

}  // namespace tavelmoor
