#include "encoder/ff_encoder.h"

#include "media/loader.h"

bool TCustomEncoder::AVLibLoaded() const { return media::FFLoaderInstance().Loaded(media::EncoderLibraries); }

bool TCustomEncoder::LoadAVLib(const std::string& APath) {
  return media::LoadAVLib(APath, media::EncoderLibraries, FLastErrMsg);
}

void TCustomEncoder::UnloadAVLib() { media::FFLoaderInstance().Unload(media::EncoderLibraries); }
