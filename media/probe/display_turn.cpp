#include "media/probe/display_turn.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace media {

namespace {

constexpr size_t kMatrixSize = 9;
constexpr int kFullTurn = 360;

}  // namespace

TDisplayTurn DisplayTurnOfMatrix(const int32_t* AMatrix) {
  std::array<int32_t, kMatrixSize> matrix{};
  std::copy(AMatrix, AMatrix + kMatrixSize, matrix.begin());
  TDisplayTurn turn;
  // x' = a x + c y, y' = b x + d y with a, b, c, d at 0, 1, 3, 4.
  const double determinant = static_cast<double>(matrix[0]) * matrix[4] - static_cast<double>(matrix[1]) * matrix[3];
  if (determinant < 0) {
    turn.Mirror = true;
    for (size_t i = 0; i < kMatrixSize; i += 3) matrix[i] = -matrix[i];  // the first column: x' mirrored
  }
  // The library gives the counter-clockwise angle in [-180, 180].
  const double counterClockwise = ff::avutil.av_display_rotation_get(matrix.data());
  if (std::isnan(counterClockwise)) return {};
  const long clockwise = -std::lround(counterClockwise);
  turn.Degrees = static_cast<int32_t>(((clockwise % kFullTurn) + kFullTurn) % kFullTurn);
  return turn;
}

TDisplayTurn StreamDisplayTurn(const AVStream& AStream) {
  size_t size = 0;
  const uint8_t* data = ff::avformat.av_stream_get_side_data(&AStream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < kMatrixSize * sizeof(int32_t)) return {};
  std::array<int32_t, kMatrixSize> matrix{};
  std::memcpy(matrix.data(), data, sizeof(matrix));
  return DisplayTurnOfMatrix(matrix.data());
}

}  // namespace media
