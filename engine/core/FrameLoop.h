#pragma once
// Who drives the frames. On the desktop the program loops itself; in a browser the page's
// animation frames call in, and nothing may block between them (routines and loads already run
// inside frames). Both call `frame` once per displayed frame until it returns false.
#include <functional>

namespace eng::FrameLoop {

// paced: sleep out what is left of a 60 Hz frame (the desktop, when vsync does not pace us).
// In the browser Run returns at once and the frames come from the page; the function lives on.
void Run(std::function<bool()> frame, bool paced);

// True where Run returns before the frames have run (the browser).
bool returnsEarly();

}  // namespace eng::FrameLoop
