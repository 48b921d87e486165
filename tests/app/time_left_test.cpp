// The time-left estimate of a running task, its clock texts, and the bar
// texts the language files make of them.

#include "encoder/time_left.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/list/progress_text.h"
#include "platform/ini_file.h"

namespace {

using encoder::TTimeLeft;

struct TReport {
  double time, fraction;
};

// Reports every second from `from` to `to` (both included) at a steady pace,
// starting from `start` at `from`.
std::vector<TReport> Steady(double from, double to, double start, double perSecond) {
  std::vector<TReport> reports;
  for (double t = from; t <= to + 1e-9; t += 1.0) reports.push_back({t, start + (t - from) * perSecond});
  return reports;
}

std::vector<TReport> Join(std::vector<TReport> a, const std::vector<TReport>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(TimeLeftTest, EstimatesFromTheRecentPaceAndNeverGoesNegative) {
  const struct {
    const char* name;
    std::vector<TReport> reports;  // the task starts at 0
    double now;
    std::optional<double> left;
  } cases[] = {
      {"nothing in the first two seconds", Steady(1, 1.9, 0.1, 0.1), 1.9, std::nullopt},
      {"from two seconds on", Steady(1, 2, 0.1, 0.1), 2, 8.0},
      {"half done after ten seconds", Steady(1, 10, 0.05, 0.05), 10, 10.0},
      // Slow for five seconds, then five times faster: the last seconds count.
      {"speeding up", Join(Steady(1, 5, 0.02, 0.02), Steady(6, 10, 0.2, 0.1)), 10, 4.0},
      // Standing still with reports coming in: the average since the start,
      // so the estimate grows the longer it stands.
      {"stall with reports", Join(Steady(1, 10, 0.05, 0.05), Steady(11, 20, 0.5, 0)), 20, 20.0},
      {"stall without reports", Steady(1, 10, 0.05, 0.05), 14, 18.0},
      {"report going back", Join(Steady(1, 10, 0.05, 0.05), {{11, 0.1}}), 11, 0.9 / (0.1 / 11)},
      {"no progress at all", Steady(1, 5, 0, 0), 5, std::nullopt},
      {"no report at all", {}, 5, std::nullopt},
      {"finished", Join(Steady(1, 7, 0.1, 0.1), {{8, 1.0}}), 9, 0.0},
      {"past the end", Join(Steady(1, 7, 0.1, 0.1), {{8, 1.3}}), 8, 0.0},
      {"asked before the last report's time", Steady(1, 10, 0.05, 0.05), 9.5, 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTimeLeft time([] { return -1.0; });
    time.Start(0);
    for (const TReport& report : c.reports) time.Report(report.time, report.fraction);
    const std::optional<double> left = time.SecondsLeft(c.now);
    ASSERT_EQ(left.has_value(), c.left.has_value()) << (left ? *left : -1);
    if (left) {
      EXPECT_NEAR(*left, *c.left, 0.01);
      EXPECT_GE(*left, 0.0);
    }
  }
}

TEST(TimeLeftTest, TheInjectedClockTimesReportsAndElapsedTime) {
  double now = 100;
  TTimeLeft time([&] { return now; });
  time.Start();
  for (int second = 1; second <= 10; ++second) {
    now = 100 + second;
    time.Report(second / 20.0);
  }
  EXPECT_DOUBLE_EQ(time.Elapsed(), 10.0);
  ASSERT_TRUE(time.SecondsLeft());
  EXPECT_NEAR(*time.SecondsLeft(), 10.0, 0.01);
  now = 104;  // a clock that went back gives no negative time
  EXPECT_DOUBLE_EQ(time.Elapsed(), 4.0);
  now = 99;
  EXPECT_DOUBLE_EQ(time.Elapsed(), 0.0);
  time.Start();  // a new start forgets the old reports
  EXPECT_FALSE(time.SecondsLeft(101.5));
}

TEST(TimeLeftTest, ClockTextRoundsToWholeSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"},       {9.6, "0:10"},     {59.4, "0:59"},      {61, "1:01"}, {3599.4, "59:59"},
               {3600, "1:00:00"}, {3725, "1:02:05"}, {36000, "10:00:00"}, {-5, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(encoder::ClockText(c.seconds), c.text) << c.seconds;
}

TEST(TimeLeftTest, TheTaskHalfDoneAfterTenSecondsReadsTenSecondsLeft) {
  const platform::IniFile english(std::string(VASK_SOURCE_DIR) + "/data/language/en.ini");
  const QString left = QString::fromStdString(english.ReadString("frmMain", "strLanguage_ProgressTimeLeft", ""));
  TTimeLeft time;
  time.Start(0);
  for (const TReport& report : Steady(1, 10, 0.05, 0.05)) time.Report(report.time, report.fraction);
  EXPECT_EQ(app::TimeLeftText(left, 50, time.SecondsLeft(10)), "50%, 0:10 left");
  EXPECT_EQ(app::TimeLeftText(left, 5, time.SecondsLeft(1)), "5%");  // too early: the percentage alone
  EXPECT_EQ(app::TimeLeftText(QString(), 50, 10.0), "50%");          // a language file without the text
}

// Every language's bar texts take the percentage and the times in their
// places (a template that does not fit its values would raise).
TEST(TimeLeftTest, EveryLanguageFormatsItsBarTexts) {
  for (const char* file : {"en.ini", "gb.ini", "jp.ini"}) {
    SCOPED_TRACE(file);
    const platform::IniFile language(std::string(VASK_SOURCE_DIR) + "/data/language/" + file);
    const auto text = [&](const char* key) { return QString::fromStdString(language.ReadString("frmMain", key, "")); };
    const QString left = app::TimeLeftText(text("strLanguage_ProgressTimeLeft"), 42, 75.0);
    EXPECT_TRUE(left.contains("42%") && left.contains("1:15")) << left.toStdString();
    EXPECT_FALSE(left.contains("%%") || left.contains("%s") || left.contains("%d")) << left.toStdString();
    for (const char* key : {"strLanguage_ProgressDone", "strLanguage_ProgressFailed", "strLanguage_ProgressStopped"}) {
      const QString ended = app::ElapsedText(text(key), 3725);
      EXPECT_TRUE(ended.contains("1:02:05") && !ended.startsWith("1:02:05")) << key << ": " << ended.toStdString();
    }
  }
}

}  // namespace
