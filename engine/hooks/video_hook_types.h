#pragma once

// The engine's extension points on video pictures: the hook events through
// which a host looks at or paints on decoded and encoded pictures, and the
// post hooks that preview the encoded pictures.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>

#include "engine/hooks/previewer.h"
#include "media/decode/format_converter.h"
#include "platform/bitmap.h"

namespace engine {

class TCustomFFmpeg;

// A picture as a bitmap. AUpdate (true on entry): the bitmap goes back into
// the picture when the event returns; AStopHook (false on entry): the event is
// not called again for the rest of the task.
using TVideoHookEvent = std::function<void(TCustomFFmpeg* ASender, platform::Bitmap& ABitmap, int32_t AFrameNumber,
                                           int64_t APTS, bool& AUpdate, bool& AStopHook)>;

// A picture as the media libraries have it (APixFmt is their pixel format
// number), to be read or painted in place.
using TFrameHookEvent = std::function<void(TCustomFFmpeg* ASender, const media::TPicture& APicture, int32_t APixFmt,
                                           int32_t AFrameNumber, int32_t AWidth, int32_t AHeight, int64_t APTS)>;

// A preview bitmap of an encoded picture.
using TPreviewBitmapEvent =
    std::function<void(TCustomFFmpeg* ASender, const platform::Bitmap& ABitmap, int32_t AFrameNumber, int64_t APTS)>;

// The post hooks: what happens to encoded pictures besides encoding.
// phPreview paints them into a preview window, phBitmap hands them to the
// preview-bitmap event; phHBITMAP is kept for hosts that ask for it and does
// nothing here.
enum TPostHook : uint8_t { phPreview = 0, phBitmap = 1, phHBITMAP = 2 };

// A set of post hooks.
class TPostHooks {
 public:
  constexpr TPostHooks() = default;
  constexpr TPostHooks(std::initializer_list<TPostHook> AHooks) {
    for (TPostHook hook : AHooks) Include(hook);
  }

  constexpr bool Has(TPostHook AHook) const { return (bits_ & Bit(AHook)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Include(TPostHook AHook) { bits_ = static_cast<uint8_t>(bits_ | Bit(AHook)); }
  constexpr void Exclude(TPostHook AHook) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(AHook)); }
  constexpr bool operator==(const TPostHooks&) const = default;

 private:
  static constexpr uint8_t Bit(TPostHook AHook) { return static_cast<uint8_t>(1u << AHook); }
  uint8_t bits_ = 0;
};

// What the output side keeps for the output video hook and the preview.
struct TPostHookContext {
  // Between encoded pictures and the bitmap of the output video hook and of
  // the preview. Run thread.
  media::TFormatConverter Converter;
  // The preview window, made at the first previewed picture. Guarded by the
  // post-hook lock (run thread; freed by whoever removes phPreview).
  std::unique_ptr<TPreviewer> Previewer;
  // Wall clock of the last preview and of the current one, microseconds.
  // Guarded by the post-hook lock; run thread.
  int64_t preview_last_time = 0;
  int64_t preview_cur_time = 0;
};

}  // namespace engine
