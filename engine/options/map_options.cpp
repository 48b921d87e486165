// Option handlers with structured values: stream, metadata and chapter maps,
// time-stamp scales, metadata entries and stream ids.

#include <charconv>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

#include "engine/ffmpeg_exception.h"
#include "engine/options/option_table.h"
#include "engine/shared_routines.h"
#include "platform/format.h"
#include "platform/str_convert.h"

namespace engine {

namespace {

// A reader of numbers in the manner of C's strtol: each read takes the number
// at the current position (0 when there is none) and moves past it.
class TNumberReader {
 public:
  explicit TNumberReader(const std::string& AText) : pos_(AText.c_str()) {}

  int32_t Integer() {
    char* end = nullptr;
    const long value = std::strtol(pos_, &end, 0);
    pos_ = end;
    return static_cast<int32_t>(value);
  }

  // A decimal number with "." as separator, whatever the process locale.
  double Real() {
    const char* start = pos_;
    while (*start == ' ' || *start == '\t') ++start;
    if (*start == '+') ++start;
    double value = 0;
    const char* end = start + std::char_traits<char>::length(start);
    const auto result = std::from_chars(start, end, value);
    if (result.ec == std::errc()) pos_ = result.ptr;
    return value;
  }

  bool AtEnd() const { return *pos_ == '\0'; }
  char Peek() const { return *pos_; }
  // Skips one separator character, if any is left.
  void Skip() {
    if (!AtEnd()) ++pos_;
  }

 private:
  const char* pos_;
};

// One side of a metadata map: file[,type[index]].
TAVMetaDataMap ReadMetaDataSide(TNumberReader& AReader) {
  TAVMetaDataMap side;
  side.file_idx = AReader.Integer();
  side.type_ = 'g';
  if (AReader.Peek() != ',') return side;
  AReader.Skip();
  side.type_ = AReader.Peek();
  AReader.Skip();
  switch (side.type_) {
    case 'g':
      break;
    case 's':
    case 'c':
    case 'p':
      side.index = AReader.Integer();
      break;
    default:
      throw FFmpegException(
          platform::Format("Invalid metadata type %s.", side.type_ ? std::string(1, side.type_) : std::string()));
  }
  return side;
}

template <typename T>
void Append(std::vector<T>& AArray, const T& AItem) {
  GrowArray(AArray, static_cast<int64_t>(AArray.size()) + 1);
  AArray.back() = AItem;
}

}  // namespace

void TOptionTable::Map(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  TNumberReader reader(AValue);
  TAVStreamMap map;
  map.file_index = reader.Integer();
  reader.Skip();
  map.stream_index = reader.Integer();
  if (reader.AtEnd()) {
    map.sync_file_index = map.file_index;
    map.sync_stream_index = map.stream_index;
  } else {
    reader.Skip();
    map.sync_file_index = reader.Integer();
    reader.Skip();
    map.sync_stream_index = reader.Integer();
  }
  Append(AEngine.Fstream_maps, map);
}

void TOptionTable::MapMetaDataDeprecated(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  AEngine.Log(media::llWarning, "-map_meta_data is deprecated and will be removed soon. Use -map_metadata instead.");
  MapMetadata(AEngine, AName, AValue);
}

void TOptionTable::MapMetadata(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  TNumberReader reader(AValue);
  TAVMetaDataMapPair pair;
  pair[0] = ReadMetaDataSide(reader);
  reader.Skip();
  pair[1] = ReadMetaDataSide(reader);
  // An explicit map of a kind replaces its automatic copy.
  for (const TAVMetaDataMap& side : pair) {
    if (side.type_ == 'g') AEngine.Fmetadata_global_autocopy = 0;
    if (side.type_ == 's') AEngine.Fmetadata_streams_autocopy = 0;
    if (side.type_ == 'c') AEngine.Fmetadata_chapters_autocopy = 0;
  }
  Append(AEngine.Fmeta_data_maps, pair);
}

void TOptionTable::MapChapters(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  TNumberReader reader(AValue);
  TAVChapterMap map;
  map.out_file = reader.Integer();
  reader.Skip();
  map.in_file = reader.Integer();
  Append(AEngine.Fchapter_maps, map);
}

void TOptionTable::ItsScale(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  TNumberReader reader(AValue);
  const int32_t stream = reader.Integer();
  reader.Skip();
  const double scale = reader.Real();
  if (stream < 0 || stream >= kMaxStreams) {
    throw FFmpegException(platform::Format("stream index over MAX_STREAMS(%d)", kMaxStreams));
  }
  // The scales belong to the input file that is opened next.
  const size_t file = AEngine.Finput_files.size();
  if (file >= AEngine.Finput_files_ts_scale.size()) throw FFmpegException("Too many input files.");
  std::vector<double>& scales = AEngine.Finput_files_ts_scale[file];
  GrowArray(scales, static_cast<int64_t>(stream) + 1);
  scales[static_cast<size_t>(stream)] = scale;
}

void TOptionTable::Metadata(TCustomFFmpeg& AEngine, const std::string&, const std::string& AValue) {
  const size_t equals = AValue.find('=');
  if (equals == std::string::npos) throw FFmpegException("Missing =");
  const std::string key = AValue.substr(0, equals);
  if (key.empty()) throw FFmpegException("wrong parameter of metadata");
  AVDictionary* metadata = AEngine.Fmetadata.release();
  const int result = media::ff::avutil.av_dict_set(&metadata, key.c_str(), AValue.c_str() + equals + 1, 0);
  AEngine.Fmetadata.reset(metadata);
  if (result < 0) throw std::bad_alloc();
}

void TOptionTable::StreamId(TCustomFFmpeg& AEngine, const std::string& AName, const std::string& AValue) {
  const size_t colon = AValue.find(':');
  int index = INT_MIN;
  int id = INT_MIN;
  if (colon != std::string::npos) {
    index = platform::StrToIntDef(AValue.substr(0, colon), INT_MIN);
    id = platform::StrToIntDef(AValue.substr(colon + 1), INT_MIN);
  }
  if (index == INT_MIN || id == INT_MIN) {
    throw FFmpegException(
        platform::Format("Invalid value \"%s\" for option \"%s\", required syntax is \"index:value\"", AValue, AName));
  }
  // An output file has no more than kMaxStreams streams: a larger index
  // would only make the map take memory without bound.
  if (index < 0 || index >= kMaxStreams) {
    throw FFmpegException(platform::Format("Invalid stream index %d for option \"%s\"", index, AName));
  }
  GrowArray(AEngine.Fstreamid_map, static_cast<int64_t>(index) + 1);
  AEngine.Fstreamid_map[static_cast<size_t>(index)] = id;
}

}  // namespace engine
