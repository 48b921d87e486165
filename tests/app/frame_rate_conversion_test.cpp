// A decimal frame rate typed in the advanced settings of the real main
// window is the ceiling it stands for: with 29.97 (the NTSC 30000/1001) a
// 30 or 60 fps file comes out at exactly 30000/1001, one at that rate keeps
// it, and a 25 fps file stays at 25.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <string>
#include <vector>

#include "app/dialogs/frm_setting_advance.h"
#include "app/list/file_list_view.h"
#include "app/program/forms.h"
#include "tests/app/main_window_fixture.h"

namespace {

namespace fs = std::filesystem;

class FrameRateConversionTest : public apptest::MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    AddProfile("a-test-mp4.pf", {"Test MP4", "mp4", "mpeg4", "1000k", "25", "auto", "aac", "128k", "44100", "2", ""});
  }

  // A one-second H.264 clip with sound at ARate in the test's input folder,
  // made by the ffmpeg program.
  std::string Clip(const std::string& AName, const std::string& ARate) {
    const fs::path path = root_ / "in" / (AName + ".mkv");
    fs::create_directories(path.parent_path());
    const auto [output, status] = apptest::RunShell(
        "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=320x240:rate=" + ARate +
        " -f lavfi -i sine=sample_rate=44100 -t 1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac '" +
        path.string() + "' 2>&1");
    EXPECT_EQ(status, 0) << output;
    return path.string();
  }

  // ffprobe's r_frame_rate of the first video stream of APath.
  static std::string FrameRateOf(const std::string& APath) {
    auto [output, status] = apptest::RunShell("ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate "
                                              "-of default=nw=1:nk=1 '" + APath + "' 2>/dev/null");
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
  }
};

TEST_F(FrameRateConversionTest, ADecimalRateIsTheCeilingItStandsFor) {
  const struct {
    const char* name;
    const char* input;
    const char* output;
  } cases[] = {
      {"thirty", "30", "30000/1001"},
      {"sixty", "60", "30000/1001"},
      {"ntsc", "30000/1001", "30000/1001"},
      {"pal", "25", "25/1"},
  };
  TfrmMain& main = Start();
  main.ComboBoxOutputFormat->setCurrentIndex(main.ComboBoxOutputFormat->findText("Test MP4"));
  ASSERT_EQ(main.VideoProfile.GetProfileName(), "Test MP4");
  main.ButtonSettingAdvance->click();
  frmSettingAdvance->comboBoxFrameRate->setEditText("29.97");
  frmSettingAdvance->ButtonOK->click();
  ASSERT_TRUE(apptest::g_messages.isEmpty()) << apptest::g_messages.join("; ").toStdString();
  EXPECT_EQ(main.VideoProfile.GetVideoFrameRateDefault(), "29.97");

  for (const auto& c : cases) main.AddFileToListView(Clip(c.name, c.input));
  QTableWidget& list = *main.ListViewFiles;
  ASSERT_EQ(list.rowCount(), 4);
  main.ButtonConverter->click();
  // Every row has its outcome and the window is idle again.
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (int row = 0; row < list.rowCount(); ++row) {
          if (app::RowOutcome(list, row) == app::TRowOutcome::None) return false;
        }
        return main.ButtonAdd->isEnabled() && !main.Converting();
      },
      240));
  for (int row = 0; row < 4; ++row) {
    const auto& c = cases[row];
    SCOPED_TRACE(std::string(c.input) + " fps under 29.97");
    EXPECT_EQ(app::RowOutcome(list, row), app::TRowOutcome::Done);
    EXPECT_EQ(FrameRateOf((out_ / (std::string(c.name) + ".mp4")).string()), c.output);
  }
}

}  // namespace
