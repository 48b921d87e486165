// Option handlers that add bitstream filters and frame-hook modules.

#include "engine/ffmpeg_exception.h"
#include "engine/options/option_table.h"
#include "platform/format.h"
#include "platform/str_convert.h"

namespace engine {

void TOptionTable::BitstreamFilter(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  // An empty value, or one that starts with "=", adds no filter and raises nothing.
  if (AValue.empty() || AValue.front() == '=') return;
  // Arguments after "=" are not used.
  const std::string name = AValue.substr(0, AValue.find('='));
  const AVBitStreamFilter* filter = media::ff::avcodec.av_bsf_get_by_name(name.c_str());
  AVBSFContext* context = nullptr;
  // An unknown name and a failed allocation raise the same error, which quotes the whole trimmed
  // value, arguments included.
  if (!filter || media::ff::avcodec.av_bsf_alloc(filter, &context) < 0) {
    throw FFmpegException(platform::Format("Unknown bitstream filter %s", platform::Trim(AValue)));
  }
  // From here BsfContextDeleter frees the context once the last chain holding it lets go.
  std::shared_ptr<AVBSFContext> added(context, media::BsfContextDeleter{});
  // The chain handed to the next stream of the option's kind.
  TBitstreamFilterChain& chain = AName.front() == 'v'   ? AEngine.Fvideo_bitstream_filters
                                 : AName.front() == 'a' ? AEngine.Faudio_bitstream_filters
                                                        : AEngine.Fsubtitle_bitstream_filters;
  chain.push_back(std::move(added));
}

void TOptionTable::VideoHook(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  // A hook that fails to load raises the error, and Fusing_vhook is set only after a hook has been
  // appended.
  std::unique_ptr<TFrameHookEntry> hook = LoadFrameHook(AValue);
  if (!hook) throw FFmpegException("Failed to add video hook function: " + AValue);
  AEngine.FFirstHook.push_back(std::move(hook));
  AEngine.Fusing_vhook = true;
}

}  // namespace engine
