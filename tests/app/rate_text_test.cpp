// A rate text means the same to every part that reads one: the advanced
// settings and --set take it or refuse it alike (their ranges included), and
// a text they take reaches the task's record as the same number. A text of
// another form is refused by all three, never only when Convert is pressed.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "encoder/profile_output_records.h"
#include "platform/exceptions.h"
#include "settings/advanced_values.h"

namespace {

// The exit status and the output of vaskconverter-cli with AArgs.
std::pair<int, std::string> RunCli(const std::string& AArgs) {
  std::string output;
  FILE* pipe = popen((std::string(VASK_BIN_DIR) + "/vaskconverter-cli " + AArgs + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, output};
  char buffer[4096];
  for (size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, read);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

TEST(RateTextTest, TheDialogSetAndTheRecordsReadARateTextAlike) {
  const struct {
    const char* text;
    bool taken;     // by the dialog and --set (form and range)
    bool readable;  // by the records (form, 32 bits)
    int32_t value;
  } cases[] = {
      {"128k", true, true, 128000},      {"128K", true, true, 128000},       {"2000000", true, true, 2000000},
      {"200000k", true, true, 200000000}, {"7k", false, true, 7000},         {"3000000k", false, false, 0},
      {"12x", false, false, 0},          {"1.5k", false, false, 0},          {" 128k", false, false, 0},
      {"+128k", false, false, 0},        {"k", false, false, 0},             {"", false, false, 0},
  };
  const std::string fixture = std::string(VASK_FIXTURES_DIR) + "/clip.mp4";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    const settings::TAdvancedValues values{c.text, "25", "auto", "128k", "44100", "2"};
    const bool dialog = settings::FirstInvalidAdvancedValue(values) == settings::TAdvancedField::None;
    EXPECT_EQ(dialog, c.taken);
    const auto [status, output] = RunCli("-p 01-avi-player.pf -o /tmp/vask-rate-text --dry-run --no-copy "
                                         "--set 'vbitrate=" + std::string(c.text) + "' '" + fixture + "'");
    EXPECT_EQ(status, c.taken ? 0 : 2) << output;
    if (c.taken) {
      EXPECT_NE(output.find("output.VideoBitrate=" + std::to_string(c.value) + "\n"), std::string::npos) << output;
    }
    if (c.readable) {
      EXPECT_EQ(encoder::KKStrToInt(c.text), c.value);
    } else {
      EXPECT_THROW(encoder::KKStrToInt(c.text), platform::EConvertError);
    }
  }
}

}  // namespace
