#pragma once

namespace tavelmoor {

// The program's start-up: opens the main window with the editor's page and
// runs the main loop on the calling thread until the window is closed, then
// ends the process at once. A failed start writes its message to standard
// error and ends the process with status 101. Never returns.
[[noreturn]] void run();

}  // namespace tavelmoor
