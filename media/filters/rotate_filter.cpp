// "rotate": turns the picture by a whole number of degrees onto a canvas
// that holds all of it (the bounding box), filling the rest with black. The
// pixel aspect is exchanged with the picture's axes.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "media/ffmpeg/ffmpeg_ptr.h"
#include "media/filters/native_filter.h"

namespace media {

namespace {

const AVClass kRotateClass = MakeFilterLogClass("rotate");
// Plane alignment in bytes; the pool's buffer size and the plane layout in Filter both use it and
// must agree.
constexpr int kAlign = 32;

// The input position an output position reads from.
struct TSource {
  int x, y;
};

class TRotateFilter final : public TNativeFilter {
 public:
  int Init(const std::string& AArgs) override;
  int Configure(const TPictureGeometry& AInput, TPictureGeometry& AOutput) override;
  int Filter(AVFrame& APicture) override;

 private:
  // Maps an output position back to the input by the inverse rotation about the canvas offset
  // (tx_, ty_), adding 0.5 before ARound. At 0 degrees (sin 0, cos 1, offsets 0), row 3 and column
  // 5 give x = 5.5 and y = 3.5, so the input sample at (5, 3) is read.
  template <typename Round>
  TSource SourceOf(int ARow, int AColumn, Round ARound) const {
    const float x = (ARow - ty_) * sin_ + (AColumn - tx_) * cos_ + 0.5f;
    const float y = (ARow - ty_) * cos_ - (AColumn - tx_) * sin_ + 0.5f;
    return {static_cast<int>(ARound(x)), static_cast<int>(ARound(y))};
  }
  void RotateLuma(const AVFrame& AIn, AVFrame& AOut) const;
  void RotateChroma(const AVFrame& AIn, AVFrame& AOut, int APlane) const;

  TFilterLog log_{kRotateClass};
  int angle_ = 45;
  // Set by Configure: the angle's sine and cosine, and where the input origin lands on the output
  // canvas.
  float sin_ = 0, cos_ = 1, tx_ = 0, ty_ = 0;
  TPictureGeometry input_, output_;
  int hshift_ = 0, vshift_ = 0;
  // Luma 16 and neutral chroma 128, written wherever the source position falls outside the input.
  std::array<uint8_t, 3> fill_{16, 128, 128};
  BufferPoolPtr pool_;  // the output pictures' memory
  int bufferSize_ = 0;
  FramePtr rotated_;    // reused for every picture
};

// Trims only spaces and tabs: " 90 " sets 90, "90deg" fails with EINVAL, and a blank argument
// keeps 45.
int TRotateFilter::Init(const std::string& AArgs) {
  const size_t first = AArgs.find_first_not_of(" \t");
  if (first == std::string::npos) return 0;
  const size_t last = AArgs.find_last_not_of(" \t");
  const char* begin = AArgs.data() + first;
  const char* end = AArgs.data() + last + 1;
  const auto [stop, error] = std::from_chars(begin, end, angle_);
  if (error == std::errc() && stop == end) return 0;
  const std::string reason = "'" + std::string(begin, end) + "' is not a valid integer value";
  log_.Log(AV_LOG_ERROR, "failed to parsing parameters: %s\n", reason.c_str());
  return AVERROR(EINVAL);
}

int TRotateFilter::Configure(const TPictureGeometry& AInput, TPictureGeometry& AOutput) {
  if (!IsNativeFilterFormat(AInput.format)) return AVERROR(EINVAL);
  ff::avutil.av_pix_fmt_get_chroma_sub_sample(AInput.format, &hshift_, &vshift_);
  fill_ = {16, 128, 128};
  const double a = angle_ * M_PI / 180;
  sin_ = static_cast<float>(std::sin(a));
  cos_ = static_cast<float>(std::cos(a));
  const float w = static_cast<float>(AInput.width);
  const float h = static_cast<float>(AInput.height);
  // Offsets that keep the whole turned picture at non-negative coordinates; 640x480 at 90 degrees
  // gives tx_ about 480 and ty_ about 0.
  tx_ = std::max(0.0f, h * sin_) + std::max(0.0f, -w * cos_);
  ty_ = std::max(0.0f, -h * cos_) + std::max(0.0f, -w * sin_);
  input_ = AInput;
  output_ = AInput;
  // The bounding box, rounded down: 640x480 at 90 degrees becomes 480x640, and 100x100 at 45
  // degrees becomes 141x141.
  output_.width = static_cast<int>(std::floor(tx_ + std::max(0.0f, cos_ * w) + std::max(0.0f, -sin_ * h)));
  output_.height = static_cast<int>(std::floor(ty_ + std::max(0.0f, cos_ * h) + std::max(0.0f, sin_ * w)));
  const AVRational sar = AInput.sample_aspect_ratio;
  // For any angle, 4:3 becomes 3:4; an unknown 0/1 stays as it is.
  output_.sample_aspect_ratio = sar.num != 0 ? AVRational{sar.den, sar.num} : sar;
  bufferSize_ = ff::avutil.av_image_get_buffer_size(output_.format, output_.width, output_.height, kAlign);
  if (bufferSize_ < 0) return bufferSize_;
  // The old pool is released here; libavutil frees it only once all its buffers have come back, so
  // pictures already passed on keep their memory.
  pool_.reset(ff::avutil.av_buffer_pool_init(static_cast<size_t>(bufferSize_), nullptr));
  rotated_ = MakeFrame();
  if (!pool_ || !rotated_) return AVERROR(ENOMEM);
  AOutput = output_;
  return 0;
}

void TRotateFilter::RotateLuma(const AVFrame& AIn, AVFrame& AOut) const {
  // floor together with the 0.5 added in SourceOf picks the nearest input sample.
  const auto round = [](float AValue) { return std::floor(AValue); };
  for (int i = 0; i < output_.height; ++i) {
    uint8_t* row = AOut.data[0] + static_cast<ptrdiff_t>(i) * AOut.linesize[0];
    for (int j = 0; j < output_.width; ++j) {
      const TSource s = SourceOf(i, j, round);
      const bool inside = s.x >= 0 && s.x < input_.width && s.y >= 0 && s.y < input_.height;
      row[j] = inside ? AIn.data[0][static_cast<ptrdiff_t>(s.y) * AIn.linesize[0] + s.x] : fill_[0];
    }
  }
}

void TRotateFilter::RotateChroma(const AVFrame& AIn, AVFrame& AOut, int APlane) const {
  // trunc rounds toward zero, so a coordinate between -1 and 0 becomes 0 and counts as inside,
  // where floor would give -1.
  const auto round = [](float AValue) { return std::trunc(AValue); };
  // Rounded up, so that the last chroma row and column of an odd-sized
  // picture are written too.
  const int rows = -((-output_.height) >> vshift_);
  const int columns = -((-output_.width) >> hshift_);
  for (int i = 0; i < rows; ++i) {
    uint8_t* row = AOut.data[APlane] + static_cast<ptrdiff_t>(i) * AOut.linesize[APlane];
    for (int j = 0; j < columns; ++j) {
      // Each chroma sample is placed on the luma grid. For YUV420P (shifts 1 and 1), chroma (3, 5)
      // uses luma row 6 and column 10, and the source chroma index is the found position shifted
      // right by 1.
      const TSource s = SourceOf((i + vshift_ / 2) << vshift_, (j + hshift_ / 2) << hshift_, round);
      const bool inside = s.x >= 0 && s.x < input_.width && s.y >= 0 && s.y < input_.height;
      row[j] = inside ? AIn.data[APlane][static_cast<ptrdiff_t>((s.y + vshift_ / 2) >> vshift_) *
                                             AIn.linesize[APlane] +
                                         ((s.x + hshift_ / 2) >> hshift_)]
                      : fill_[static_cast<size_t>(APlane)];
    }
  }
}

int TRotateFilter::Filter(AVFrame& APicture) {
  // No pool means Configure has not set up the output memory.
  if (!pool_) return AVERROR(EINVAL);
  AVFrame& out = *rotated_;
  // out is empty here because av_frame_move_ref at the end of the previous call reset it.
  out.buf[0] = ff::avutil.av_buffer_pool_get(pool_.get());
  if (!out.buf[0]) return AVERROR(ENOMEM);
  int result = ff::avutil.av_image_fill_arrays(out.data, out.linesize, out.buf[0]->data, output_.format,
                                               output_.width, output_.height, kAlign);
  if (result >= 0) result = ff::avutil.av_frame_copy_props(&out, &APicture);
  // Unref returns the pool buffer and clears what was set.
  if (result < 0) {
    ff::avutil.av_frame_unref(&out);
    return result;
  }
  out.width = output_.width;
  out.height = output_.height;
  out.format = output_.format;
  const AVRational sar = APicture.sample_aspect_ratio;
  // The picture's own aspect, swapped as in Configure, replaces what av_frame_copy_props copied.
  out.sample_aspect_ratio = sar.num != 0 ? AVRational{sar.den, sar.num} : sar;
  RotateLuma(APicture, out);
  RotateChroma(APicture, out, 1);
  RotateChroma(APicture, out, 2);
  // The input's buffers go back, then the rotated picture moves into APicture and out is left
  // empty for the next call.
  ff::avutil.av_frame_unref(&APicture);
  ff::avutil.av_frame_move_ref(&APicture, &out);
  return 0;
}

std::unique_ptr<TNativeFilter> MakeRotateFilter() { return std::make_unique<TRotateFilter>(); }

}  // namespace

const TNativeFilterRecord& RotateFilter() {
  static const TNativeFilterRecord record{"rotate", nullptr, &MakeRotateFilter};
  return record;
}

}  // namespace media
