#pragma once

namespace app {

// Connects the platform layer to Qt: the calling thread becomes the main
// thread, a worker's queued call wakes the event loop (a queued invocation
// that runs the pending calls), the message pump is processEvents, and the
// shell hand-over opens files and links with the desktop's handlers.
void InstallMainThreadHooks();
void RemoveMainThreadHooks();

}  // namespace app
