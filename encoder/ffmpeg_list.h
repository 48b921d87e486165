#pragma once

// The task list of the encoder component: it owns its tasks. Main thread;
// fixed while a run is in progress, when workers read it.

#include <memory>
#include <vector>

#include "encoder/ffmpeg_task.h"

namespace encoder {

class TFFmpegList {
 public:
  ~TFFmpegList() { Clear(); }

  int Add(std::unique_ptr<TFFmpeg> ATask);
  // Frees every task (each stops and waits for its conversion), then empties the list.
  void Clear();
  // Out-of-range indices raise std::out_of_range "List index out of bounds (%d)".
  void Delete(int AIndex);
  void Exchange(int AIndex1, int AIndex2);
  TFFmpeg& Item(int AIndex) const;
  int IndexOf(const TFFmpeg* ATask) const;
  int Count() const { return static_cast<int>(FList.size()); }

  // Broadcasts, in index order.
  void PauseAll();
  void ResumeAll();
  void StopAll(bool AWaitForStop);
  // Adds or removes one post hook in every task.
  void SetPostHook(engine::TPostHook AHook, bool AOn);

 private:
  void Check(int AIndex) const;

  std::vector<std::unique_ptr<TFFmpeg>> FList;
};

}  // namespace encoder
