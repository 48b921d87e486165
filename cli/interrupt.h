#pragma once

// Ctrl-C (SIGINT) and SIGTERM while converting: the handler only notes the
// signal; the waiting main thread then stops every task, which still write
// their trailers.

namespace encoder {
class TCustomEncoder;
}
namespace platform {
class Event;
}

namespace cli {

// Installs the handler for both signals.
void CatchInterrupts();

// Whether a signal arrived since CatchInterrupts (installed when the program
// starts a conversion, before its inputs are read).
bool Interrupted();

// Serves the encoder's events on this thread until AEnded is set; the
// first interrupt signal stops every task. Gives whether one did.
bool ServeEventsUntil(platform::Event& AEnded, encoder::TCustomEncoder& AEncoder);

}  // namespace cli
