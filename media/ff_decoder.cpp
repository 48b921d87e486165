/*
 * Passes loading and unloading to the process-wide loader with the decoder library set; a failed
 * load leaves the loader's text in FLastErrMsg.
 */
#include "media/ff_decoder.h"

#include "media/loader.h"

bool TFFDecoder::AVLibLoaded() const { return media::FFLoaderInstance().Loaded(media::DecoderLibraries); }

bool TFFDecoder::LoadAVLib(const std::string& APath) {
  return media::LoadAVLib(APath, media::DecoderLibraries, FLastErrMsg);
}

void TFFDecoder::UnloadAVLib() { media::FFLoaderInstance().Unload(media::DecoderLibraries); }
