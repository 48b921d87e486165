/*
 * Parses the argument shared by the two adjustment filters and binds each of their two values to
 * the filter's own atomic or to a host's registered one. Init fills own_ from the first two fields
 * and swaps in bound values for nonzero handles. Slice, reached through Filter, reads both values
 * again on each call and passes them to the subclass's Process. Configure must run before Filter
 * so that hshift_ and vshift_ match the pictures.
 */
#include "media/filters/adjust_filter.h"

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <climits>


namespace media {

namespace {

constexpr int32_t kLimit = 100;

// The argument's fields split at ":", at most four.
std::array<std::string, 4> FieldsOf(const std::string& AArgs) {
  // Fields past the last ':' stay empty, and a fifth field is dropped: "1:2:3:4:5" gives "1", "2",
  // "3", "4".
  std::array<std::string, 4> fields;
  size_t start = 0;
  for (std::string& field : fields) {
    if (start > AArgs.size()) break;
    const size_t end = std::min(AArgs.find(':', start), AArgs.size());
    field = AArgs.substr(start, end - start);
    start = end + 1;
  }
  return fields;
}

std::string Trimmed(const std::string& AText) {
  const size_t first = AText.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return AText.substr(first, AText.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

TAdjustFilter::TAdjustFilter(const AVClass& AClass, std::array<const char*, 2> ANames) : log_(AClass), names_(ANames) {}

int TAdjustFilter::ParseField(const std::string& AField, int64_t& AValue) const {
  const std::string text = Trimmed(AField);
  if (text.empty()) return 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), AValue);
  // Only a whole decimal integer that fits int64 passes; "12x", "+5" and an out-of-range number
  // all fail.
  if (error == std::errc() && end == text.data() + text.size()) return 1;
  const std::string reason = "'" + text + "' is not a valid integer value";
  log_.Log(AV_LOG_ERROR, "failed to parsing parameters: %s\n", reason.c_str());
  return AVERROR(EINVAL);
}

int TAdjustFilter::Init(const std::string& AArgs) {
  const std::array<std::string, 4> fields = FieldsOf(AArgs);
  for (size_t i = 0; i < 2; ++i) {
    int64_t value = 0;
    const int parsed = ParseField(fields[i], value);
    if (parsed < 0) return parsed;
    // Saturates to int32, so 5000000000 becomes INT32_MAX; the -100..100 range is applied later by
    // ReadClamped.
    if (value < INT32_MIN || value > INT32_MAX) value = value < 0 ? INT32_MIN : INT32_MAX;
    own_[i]->store(static_cast<int32_t>(value));
  }
  for (size_t i = 0; i < 2; ++i) {
    int64_t handle = 0;
    const int parsed = ParseField(fields[i + 2], handle);
    if (parsed < 0) return parsed;
    // A zero or empty handle keeps values_[i] on own_[i].
    if (handle == 0) continue;
    TBoundValueRef bound = FindBoundValue(handle);
    if (!bound) {
      const std::string reason = "'" + Trimmed(fields[i + 2]) + "' is not a registered value handle";
      log_.Log(AV_LOG_ERROR, "failed to parsing parameters: %s\n", reason.c_str());
      return AVERROR(EINVAL);
    }
    // The filter shares ownership, so the value outlives UnregisterBoundValue.
    values_[i] = std::move(bound);
  }
  for (size_t i = 0; i < 2; ++i) reported_[i] = ReadClamped(i);
  log_.Log(AV_LOG_DEBUG, "%s:%d, %s:%d\n", names_[0], reported_[0], names_[1], reported_[1]);
  return 0;
}

int32_t TAdjustFilter::ReadClamped(size_t AIndex) {
  const int32_t value = values_[AIndex]->load();
  if (value >= -kLimit && value <= kLimit) return value;
  // For 150 the value is logged, 100 is written back to the shared atomic so a host reading its
  // handle sees the clamp, and 100 is returned.
  const int32_t clamped = value < 0 ? -kLimit : kLimit;
  log_.Log(AV_LOG_ERROR, "Invalid %s value %d, force to %d\n", names_[AIndex], value, clamped);
  values_[AIndex]->store(clamped);
  return clamped;
}

int TAdjustFilter::Configure(const TPictureGeometry& AInput, TPictureGeometry& AOutput) {
  if (!IsNativeFilterFormat(AInput.format)) return AVERROR(EINVAL);
  ff::avutil.av_pix_fmt_get_chroma_sub_sample(AInput.format, &hshift_, &vshift_);
  AOutput = AInput;
  return 0;
}

int TAdjustFilter::Filter(AVFrame& APicture) {
  // Copies shared buffers first when needed, so adjusting in place changes no other holder's
  // picture.
  const int result = ff::avutil.av_frame_make_writable(&APicture);
  if (result < 0) return result;
  Slice(APicture, 0, APicture.height);
  return 0;
}

void TAdjustFilter::Slice(AVFrame& APicture, int AY, int AHeight) {
  const int32_t first = ReadClamped(0);
  const int32_t second = ReadClamped(1);
  // Logs only when the pair changes, not on every slice.
  if (first != reported_[0] || second != reported_[1]) {
    log_.Log(AV_LOG_DEBUG, "%s:%d, %s:%d\n", names_[0], first, names_[1], second);
    reported_ = {first, second};
  }
  if (first != 0 || second != 0) Process(APicture, AY, AHeight, first, second);
}

}  // namespace media
