#pragma once

// The texts on a row's bar, from the language file's templates.

#include <QString>
#include <optional>

namespace app {

// A running task's text: the language's template ("%d%%, %s left") with
// the percentage and the time left as ClockText gives it; the percentage
// alone ("50%") while there is no estimate or no template.
QString TimeLeftText(const QString& ATemplate, int APercent, std::optional<double> ASecondsLeft);

// An ended task's text: the template of its outcome ("Done in %s") with the
// time it took.
QString ElapsedText(const QString& ATemplate, double ASeconds);

}  // namespace app
