#include "app/list/row_prober.h"

#include <QMetaObject>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "media/decode/ff_decoder.h"
#include "platform/dispatch.h"
#include "platform/event.h"

namespace app {

// What the worker and the main thread share. The calls queued to the main
// thread hold it too, so a call that arrives after the prober is gone finds
// it, sees Stopping and does nothing.
struct TRowProber::TShared {
  QObject* Context = nullptr;  // set at construction; receives the queued calls
  TResults OnResults;          // set at construction; called on the main thread only
  std::mutex Lock;
  std::condition_variable Wake;  // a row queued, or Stopping set
  // Guarded by Lock: the rows to probe, the results not yet handed over,
  // whether a call to hand them over waits in the main thread's queue, how
  // many rows are queued, being probed or undelivered, and whether the
  // prober is going away.
  std::deque<std::pair<uint64_t, std::string>> Waiting;
  std::vector<TResult> Results;
  bool ResultsQueued = false;
  size_t Unfinished = 0;
  bool Stopping = false;
  platform::Event Finished;  // set by the worker as its last step
};

namespace {

using TShared = std::shared_ptr<TRowProber::TShared>;

// Main thread: hands over every result that has come.
void Deliver(const TShared& AShared) {
  std::vector<TRowProber::TResult> results;
  {
    std::lock_guard guard(AShared->Lock);
    AShared->ResultsQueued = false;
    if (AShared->Stopping) return;
    results.swap(AShared->Results);
  }
  AShared->OnResults(results);
  std::lock_guard guard(AShared->Lock);
  AShared->Unfinished -= results.size();
}

TRowProber::TResult ProbeRow(TFFDecoder& AProbe, uint64_t ARowId, const std::string& APath) {
  TRowProber::TResult result;
  result.RowId = ARowId;
  try {
    if (AProbe.LoadFile(APath)) {
      result.Duration = AProbe.FileStreamInfo().Duration;
      result.Verdict = media::LoadedVerdict(AProbe);
    } else {
      result.Verdict = media::FailedLoadVerdict(AProbe, APath);
    }
    AProbe.CloseFile();
  } catch (...) {
    result.Error = std::current_exception();
  }
  return result;
}

// The worker's body: one row at a time until the prober goes away.
void ProbeRows(const TShared& AShared) {
  TFFDecoder probe;
  std::unique_lock lock(AShared->Lock);
  while (true) {
    AShared->Wake.wait(lock, [&] { return AShared->Stopping || !AShared->Waiting.empty(); });
    if (AShared->Stopping) break;
    auto [rowId, path] = std::move(AShared->Waiting.front());
    AShared->Waiting.pop_front();
    lock.unlock();
    TRowProber::TResult result = ProbeRow(probe, rowId, path);
    lock.lock();
    AShared->Results.push_back(std::move(result));
    if (!std::exchange(AShared->ResultsQueued, true)) {
      QMetaObject::invokeMethod(AShared->Context, [AShared] { Deliver(AShared); }, Qt::QueuedConnection);
    }
  }
  lock.unlock();
  AShared->Finished.Set();
}

}  // namespace

TRowProber::TRowProber(QObject& AContext, TResults AOnResults) : shared_(std::make_shared<TShared>()) {
  shared_->Context = &AContext;
  shared_->OnResults = std::move(AOnResults);
}

// The worker may be waiting for the main thread (a probe's log line goes
// there), so its queued calls are served while it is waited for; the
// window's own events are not, so that nothing of the window runs here.
TRowProber::~TRowProber() {
  {
    std::lock_guard guard(shared_->Lock);
    shared_->Stopping = true;
    shared_->Waiting.clear();
  }
  shared_->Wake.notify_all();
  if (!worker_.joinable()) return;
  constexpr std::chrono::milliseconds kServeEvery{5};
  while (!shared_->Finished.WaitFor(kServeEvery)) platform::CheckSynchronize();
  worker_.join();
}

void TRowProber::Add(uint64_t ARowId, std::string APath) {
  {
    std::lock_guard guard(shared_->Lock);
    shared_->Waiting.emplace_back(ARowId, std::move(APath));
    ++shared_->Unfinished;
  }
  shared_->Wake.notify_one();
  if (!worker_.joinable()) worker_ = std::thread([shared = shared_] { ProbeRows(shared); });
}

void TRowProber::DropWaiting() {
  std::lock_guard guard(shared_->Lock);
  shared_->Unfinished -= shared_->Waiting.size();
  shared_->Waiting.clear();
}

bool TRowProber::Busy() const {
  std::lock_guard guard(shared_->Lock);
  return shared_->Unfinished > 0;
}

}  // namespace app
