#pragma once

// Signals while converting. SIGINT (Ctrl-C), SIGTERM and SIGHUP ask for a
// stop: the handler only notes the first one, and the waiting main thread
// then stops every task, which still write their trailers. A second one while
// that stop runs ends the process at once. SIGPIPE is ignored, so a closed
// standard output only makes the writes to it fail.

namespace encoder {
class TCustomEncoder;
}
namespace platform {
class Event;
}

namespace cli {

// Ignores SIGPIPE for the whole process (every mode, from the start).
void IgnoreBrokenPipes();

// Installs the handler for SIGINT, SIGTERM and SIGHUP. The first of them
// is noted; any of them after it ends the process with _exit(128 + its number).
void CatchInterrupts();

// Whether an interrupt signal arrived since CatchInterrupts (installed when
// the program starts a conversion, before its inputs are read).
bool Interrupted();

// The exit status of a run stopped by an interrupt signal: 128 + the number
// of the first one (130 SIGINT, 143 SIGTERM, 129 SIGHUP); kExitInterrupted
// when none has arrived.
int InterruptedExitCode();

// Serves the encoder's events on this thread until AEnded is set; the
// first interrupt signal stops every task. Gives whether one did.
bool ServeEventsUntil(platform::Event& AEnded, encoder::TCustomEncoder& AEncoder);

}  // namespace cli
