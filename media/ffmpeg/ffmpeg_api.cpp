#include "media/ffmpeg/ffmpeg_api.h"

#include <array>

#include "media/ffmpeg/ffmpeg_fixup.h"
#include "media/loader/library_module.h"

namespace media {

namespace {

TAVCodecEntries avcodecTable;        // written by the loader on the main thread
TAVDeviceEntries avdeviceTable;      // written by the loader on the main thread
TAVFilterEntries avfilterTable;      // written by the loader on the main thread
TAVFormatEntries avformatTable;      // written by the loader on the main thread
TAVUtilEntries avutilTable;          // written by the loader on the main thread
TSwScaleEntries swscaleTable;        // written by the loader on the main thread
TSwResampleEntries swresampleTable;  // written by the loader on the main thread
TMyUtilEntries myutilTable;          // written by the loader on the main thread

template <typename Function>
void ResolveFunction(void* handle, const char* name, const std::string& fileName, Function& slot) {
  slot = reinterpret_cast<Function>(ResolveEntry(handle, name, fileName, TEntryKind::ekFunction));
}

void NoRegistration() {}

// Devices and the "lavfi" input exist only once they are registered.
void RegisterDevices() { avdeviceTable.avdevice_register_all(); }

#define VASK_RESOLVE_ENTRY(name) ResolveFunction(AHandle, #name, AFileName, table.name);
#define VASK_ENTRY_NAME(name) #name,

// Fixup, Unfix and the name list of one library.
#define VASK_LIBRARY_ENTRIES(Id, Table, LIST, Registration)                                  \
  void Fixup##Id(const std::string& AFileName, void* AHandle) {                              \
    auto& table = Table;                                                                     \
    LIST(VASK_RESOLVE_ENTRY)                                                                 \
    Registration();                                                                          \
  }                                                                                          \
  void Unfix##Id() { Table = {}; }                                                           \
  constexpr const char* Names##Id[] = {LIST(VASK_ENTRY_NAME)};

VASK_LIBRARY_ENTRIES(AVCodec, avcodecTable, VASK_AVCODEC_FUNCS, NoRegistration)
VASK_LIBRARY_ENTRIES(AVDevice, avdeviceTable, VASK_AVDEVICE_FUNCS, RegisterDevices)
VASK_LIBRARY_ENTRIES(AVFilter, avfilterTable, VASK_AVFILTER_FUNCS, NoRegistration)
VASK_LIBRARY_ENTRIES(AVFormat, avformatTable, VASK_AVFORMAT_FUNCS, NoRegistration)
VASK_LIBRARY_ENTRIES(AVUtil, avutilTable, VASK_AVUTIL_FUNCS, NoRegistration)
VASK_LIBRARY_ENTRIES(SwScale, swscaleTable, VASK_SWSCALE_FUNCS, NoRegistration)
VASK_LIBRARY_ENTRIES(SwResample, swresampleTable, VASK_SWRESAMPLE_FUNCS, NoRegistration)
VASK_LIBRARY_ENTRIES(MyUtil, myutilTable, VASK_MYUTIL_FUNCS, NoRegistration)

#undef VASK_LIBRARY_ENTRIES
#undef VASK_ENTRY_NAME
#undef VASK_RESOLVE_ENTRY

// Indexed by TLibrary.
const std::array<TLibraryEntries, kLibraryCount> kEntries{{
    {FixupAVCodec, UnfixAVCodec, NamesAVCodec},
    {FixupAVDevice, UnfixAVDevice, NamesAVDevice},
    {FixupAVFilter, UnfixAVFilter, NamesAVFilter},
    {FixupAVFormat, UnfixAVFormat, NamesAVFormat},
    {FixupAVUtil, UnfixAVUtil, NamesAVUtil},
    {FixupSwScale, UnfixSwScale, NamesSwScale},
    {FixupSwResample, UnfixSwResample, NamesSwResample},
    {FixupMyUtil, UnfixMyUtil, NamesMyUtil},
}};

}  // namespace

const TLibraryEntries& EntriesOf(TLibrary ALib) { return kEntries.at(static_cast<size_t>(ALib)); }

namespace ff {
const TAVCodecEntries& avcodec = avcodecTable;
const TAVDeviceEntries& avdevice = avdeviceTable;
const TAVFilterEntries& avfilter = avfilterTable;
const TAVFormatEntries& avformat = avformatTable;
const TAVUtilEntries& avutil = avutilTable;
const TSwScaleEntries& swscale = swscaleTable;
const TSwResampleEntries& swresample = swresampleTable;
const TMyUtilEntries& myutil = myutilTable;
}  // namespace ff

}  // namespace media
