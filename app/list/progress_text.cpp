/*
 * Fills the language templates for a row's bar text through platform::Format, with times given by
 * encoder::ClockText.
 */
#include "app/list/progress_text.h"

#include "encoder/time_left.h"
#include "platform/format.h"

namespace app {

QString TimeLeftText(const QString& ATemplate, int APercent, std::optional<double> ASecondsLeft) {
  if (!ASecondsLeft || ATemplate.isEmpty()) return QString::number(APercent) + QLatin1Char('%');
  return QString::fromStdString(platform::Format(ATemplate.toStdString(), APercent, encoder::ClockText(*ASecondsLeft)));
}

QString ElapsedText(const QString& ATemplate, double ASeconds) {
  return QString::fromStdString(platform::Format(ATemplate.toStdString(), encoder::ClockText(ASeconds)));
}

}  // namespace app
