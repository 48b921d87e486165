/*
 * Keeps an owning, index-addressed vector of conversion tasks. Add appends and returns the new
 * index, Check guards every method that takes an index, and the All methods forward one call to
 * each task in index order. SetPostHook rewrites each task's hook set around one hook.
 */
#include "encoder/ffmpeg_list.h"

#include <stdexcept>
#include <utility>

#include "platform/format.h"

namespace encoder {

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> ATask) {
  FList.push_back(std::move(ATask));
  // The new task is last, so a third Add returns 2.
  return Count() - 1;
}

void TFFmpegList::Clear() {
  // Freed from the last, so that the list never holds a freed task.
  while (!FList.empty()) FList.pop_back();
}

void TFFmpegList::Check(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw std::out_of_range(platform::Format("List index out of bounds (%d)", AIndex));
}

void TFFmpegList::Delete(int AIndex) {
  Check(AIndex);
  // Erasing frees the task and shifts every later task down by one, so indices taken before a
  // Delete go stale past AIndex.
  FList.erase(FList.begin() + AIndex);
}

void TFFmpegList::Exchange(int AIndex1, int AIndex2) {
  Check(AIndex1);
  Check(AIndex2);
  std::swap(FList[static_cast<size_t>(AIndex1)], FList[static_cast<size_t>(AIndex2)]);
}

TFFmpeg& TFFmpegList::Item(int AIndex) const {
  Check(AIndex);
  return *FList[static_cast<size_t>(AIndex)];
}

int TFFmpegList::IndexOf(const TFFmpeg* ATask) const {
  for (size_t i = 0; i < FList.size(); ++i) {
    if (FList[i].get() == ATask) return static_cast<int>(i);
  }
  return -1;
}

void TFFmpegList::PauseAll() {
  for (auto& task : FList) task->Pause();
}

void TFFmpegList::ResumeAll() {
  for (auto& task : FList) task->Resume();
}

void TFFmpegList::StopAll(bool AWaitForStop) {
  for (auto& task : FList) task->StopOrFinish(AWaitForStop);
}

void TFFmpegList::SetPostHook(engine::TPostHook AHook, bool AOn) {
  for (auto& task : FList) {
    // The hooks are held in a local copy, so the change counts only once SetPostHooks stores it
    // back.
    engine::TPostHooks hooks = task->PostHooks();
    if (AOn) {
      hooks.Include(AHook);
    } else {
      hooks.Exclude(AHook);
    }
    task->SetPostHooks(hooks);
  }
}

}  // namespace encoder
