#pragma once

// The rows of the input list probed on a worker thread of its own as they
// are added, so that adding many files never waits on the media libraries:
// each row's duration, or why its file cannot be converted. The worker has
// a probe of its own and reads nothing of the window; rows are known to it
// by an id that travels with the row (app/list/file_list_view.h), never by
// their index, so rows removed, moved or cleared meanwhile are no harm.
// Results come back to the main thread as queued calls on the window's
// event loop, several at once when they came quickly.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/probe/probe_verdict.h"

class QObject;

namespace app {

class TRowProber {
 public:
  struct TResult {
    uint64_t RowId = 0;
    int64_t Duration = -1;         // microseconds; -1 when unknown
    media::TProbeVerdict Verdict;  // Convertible() unless the file cannot be converted
    std::exception_ptr Error;      // what the probe raised (the media libraries are gone), if it did
  };
  // On the main thread: results in the order their rows were added.
  using TResults = std::function<void(const std::vector<TResult>& AResults)>;

  // The calls go to AContext's thread (the main thread) and are dropped
  // with AContext, which must outlive this object. None comes once this
  // object is destroyed.
  TRowProber(QObject& AContext, TResults AOnResults);
  // Drops what waits, lets the file being probed finish and waits for the
  // worker, serving its calls to the main thread (its log lines) meanwhile.
  ~TRowProber();
  TRowProber(const TRowProber&) = delete;
  TRowProber& operator=(const TRowProber&) = delete;

  // Main thread: queues the row ARowId's file; starts the worker at the first.
  void Add(uint64_t ARowId, std::string APath);
  // Main thread: drops the rows waiting (the list was cleared); a file being
  // probed still gives its result, which finds no row.
  void DropWaiting();
  // Main thread: whether a row is waiting, being probed or its result not
  // yet handed over.
  bool Busy() const;

  // What the worker and the main thread share (row_prober.cpp).
  struct TShared;

 private:
  std::shared_ptr<TShared> shared_;  // also held by the worker and by each queued call
  std::thread worker_;               // started by the first Add; joined by the destructor
};

}  // namespace app
