// The advanced settings dialog on its own: filling the six boxes from a
// profile, the checks of OK in their order with focus and message, the
// channel rule, the write-back and Cancel.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/frm_setting_advance.h"
#include "app/program/application.h"
#include "settings/advanced_values.h"
#include "settings/video_profile.h"
#include "tests/app/test_app.h"

namespace {

using settings::TAdvancedField;

// Messages the dialog reports collect here instead of going to the application's reporter; each
// test clears it before acting, so an equality check sees only the messages of that step.
QStringList g_shown;
// Installed as the application's message reporter in SetUp; appends every reported text in the
// order it arrives.
void RecordMessage(const QString& message) { g_shown << message; }

// Error text given to the dialog through OnErrorText: the field's enum value as a number, so a
// test can tell from the message alone which field was refused, without depending on any real
// wording.
QString MessageFor(TAdvancedField field) { return QStringLiteral("refused %1").arg(static_cast<int>(field)); }

// The profile every test starts from. The video bit rate list has an empty entry between 768k and
// 1024k, and the size list and default use -1; the filling test expects the boxes to drop the
// empty entry and to show "auto" in place of -1.
TVideoProfile MakeProfile() {
  TVideoProfile profile;
  profile.SetVideoBirateDefault("768k");
  profile.SetVideoBirateAll("512k;768k;;1024k");
  profile.SetVideoFrameRateDefault("25");
  profile.SetVideoFrameRateAll("15;25;30");
  profile.SetVideoSizeDefault("-1");
  profile.SetVideoSizeAll("-1;320x240;640x480");
  profile.SetAudioBitrateDefault("128k");
  profile.SetAudioBitrateAll("96k;128k");
  profile.SetAudioSampleRateDefault("44100");
  profile.SetAudioSampleRateAll("22050;44100;48000");
  profile.SetAudioChannelDefault("2");
  profile.SetAudioChannelAll("1;2");
  return profile;
}

// The six defaults of a profile as plain strings: the defaulted == lets one EXPECT_EQ check all of
// them, and operator<< below prints all six on a mismatch.
struct ProfileValues {
  std::string vbitrate, fps, size, abitrate, rate, channel;
  bool operator==(const ProfileValues&) const = default;
};

// Reads the defaults in the field order of ProfileValues; the order matters because the braces
// assign by position.
ProfileValues ValuesOf(const TVideoProfile& p) {
  return {p.GetVideoBirateDefault(),     p.GetVideoFrameRateDefault(),  p.GetVideoSizeDefault(),
          p.GetAudioBitrateDefault(),    p.GetAudioSampleRateDefault(), p.GetAudioChannelDefault()};
}

// Lets gtest print ProfileValues as the six values joined by "|", e.g. 768k|25|-1|128k|44100|2.
std::ostream& operator<<(std::ostream& out, const ProfileValues& v) {
  return out << v.vbitrate << "|" << v.fps << "|" << v.size << "|" << v.abitrate << "|" << v.rate << "|"
             << v.channel;
}

// The texts of a combo box's items in index order, so that a whole list of choices is compared at
// once.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Each test gets a fresh dialog, with reported messages recorded in g_shown and error texts made
// by MessageFor.
class SettingAdvanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    apptest::EnsureApplication();
    g_shown.clear();
    // SetMessageReporter returns the reporter it replaced; TearDown puts that one back, so later
    // tests in the same process report as before.
    previous_ = app::Application::SetMessageReporter(&RecordMessage);
    dialog_.OnErrorText = &MessageFor;
  }
  void TearDown() override { app::Application::SetMessageReporter(previous_); }

  TfrmSettingAdvance dialog_;
  app::Application::ErrorReporter previous_ = nullptr;
};

TEST_F(SettingAdvanceTest, FillingTakesChoicesAndTextsFromTheProfile) {
  TVideoProfile profile = MakeProfile();
  // An item that is already in a box must be gone after FillFrom: the expected list below holds
  // only the profile's three choices.
  dialog_.comboBoxVideoBitrate->addItem("left over");
  dialog_.FillFrom(profile);
  const struct {
    QComboBox* box;
    QStringList items;
    QString text;
  } expected[] = {
      {dialog_.comboBoxVideoBitrate, {"512k", "768k", "1024k"}, "768k"},
      {dialog_.comboBoxFrameRate, {"15", "25", "30"}, "25"},
      {dialog_.comboBoxVideoSize, {"auto", "320x240", "640x480"}, "auto"},
      {dialog_.comboBoxAudioBitrate, {"96k", "128k"}, "128k"},
      {dialog_.comboBoxSampleRate, {"22050", "44100", "48000"}, "44100"},
      {dialog_.comboBoxChannel, {"1", "2"}, "2"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.box->objectName().toStdString());
    EXPECT_EQ(Items(e.box), e.items);
    EXPECT_EQ(e.box->currentText(), e.text);
  }
  // A default that is not among the choices is shown as it is.
  profile.SetVideoFrameRateDefault("12");
  // "12" is not among "15;25;30", yet it becomes the box's current text.
  dialog_.FillFrom(profile);
  EXPECT_EQ(dialog_.comboBoxFrameRate->currentText(), "12");
}

// One box edited before OK, and what follows.
struct OkCase {
  const char* name;
  // Pointer to the dialog member that holds the box to edit; null means nothing is typed, as in
  // the first case.
  QComboBox* TfrmSettingAdvance::*box;
  const char* typed;
  TAdvancedField refused;     // None: accepted
  ProfileValues stored;       // after an accepted OK
};

TEST_F(SettingAdvanceTest, OkChecksTheTextsThenWritesThemBackAsTyped) {
  using A = TfrmSettingAdvance;
  // What the profile holds after a refused OK: MakeProfile's defaults, with the size still -1
  // because nothing was written back.
  const ProfileValues unchanged{"768k", "25", "-1", "128k", "44100", "2"};
  // What an accepted OK with nothing edited writes: the size box's "auto" goes back as the text
  // "auto", not -1, so this differs from unchanged only in the size.
  const ProfileValues untouched{"768k", "25", "auto", "128k", "44100", "2"};
  // Builds the expected stored values from untouched with one field replaced, e.g.
  // with(&ProfileValues::fps, "30") gives 768k, 30, auto, 128k, 44100, 2.
  auto with = [&](std::string ProfileValues::*field, std::string value) {
    ProfileValues v = untouched;
    v.*field = std::move(value);
    return v;
  };
  // These cases pin down what the checks accept: an uppercase K suffix and an X separator pass,
  // while "AUTO", "512kb" and "5.12k" are refused. A frame rate may be a decimal or a fraction,
  // but not "29.9700" or "29,97". An audio bit rate of "64" is refused while "64000" passes. Frame
  // rate 300, size 9000x100 and channel 6 are refused although they are well formed.
  const OkCase cases[] = {
      {"nothing edited: auto is written", nullptr, "", TAdvancedField::None, untouched},
      {"video bit rate 512k", &A::comboBoxVideoBitrate, "512k", TAdvancedField::None,
       with(&ProfileValues::vbitrate, "512k")},
      {"video bit rate 900K", &A::comboBoxVideoBitrate, "900K", TAdvancedField::None,
       with(&ProfileValues::vbitrate, "900K")},
      {"video bit rate 512kb", &A::comboBoxVideoBitrate, "512kb", TAdvancedField::VideoBitrate, {}},
      {"video bit rate 5.12k", &A::comboBoxVideoBitrate, "5.12k", TAdvancedField::VideoBitrate, {}},
      {"video bit rate empty", &A::comboBoxVideoBitrate, "", TAdvancedField::VideoBitrate, {}},
      {"frame rate 29.97", &A::comboBoxFrameRate, "29.97", TAdvancedField::None, with(&ProfileValues::fps, "29.97")},
      {"frame rate 30000/1001", &A::comboBoxFrameRate, "30000/1001", TAdvancedField::None,
       with(&ProfileValues::fps, "30000/1001")},
      {"frame rate 29.9700", &A::comboBoxFrameRate, "29.9700", TAdvancedField::FrameRate, {}},
      {"frame rate 29,97", &A::comboBoxFrameRate, "29,97", TAdvancedField::FrameRate, {}},
      {"frame rate 30", &A::comboBoxFrameRate, "30", TAdvancedField::None, with(&ProfileValues::fps, "30")},
      {"size AUTO", &A::comboBoxVideoSize, "AUTO", TAdvancedField::VideoSize, {}},
      {"size 320x", &A::comboBoxVideoSize, "320x", TAdvancedField::VideoSize, {}},
      {"size 320X240", &A::comboBoxVideoSize, "320X240", TAdvancedField::None,
       with(&ProfileValues::size, "320X240")},
      {"audio bit rate 128kbps", &A::comboBoxAudioBitrate, "128kbps", TAdvancedField::AudioBitrate, {}},
      {"audio bit rate 64", &A::comboBoxAudioBitrate, "64", TAdvancedField::AudioBitrate, {}},
      {"audio bit rate 64000", &A::comboBoxAudioBitrate, "64000", TAdvancedField::None,
       with(&ProfileValues::abitrate, "64000")},
      {"sample rate 44.1k", &A::comboBoxSampleRate, "44.1k", TAdvancedField::SampleRate, {}},
      {"sample rate 48000", &A::comboBoxSampleRate, "48000", TAdvancedField::None,
       with(&ProfileValues::rate, "48000")},
      {"channel 6", &A::comboBoxChannel, "6", TAdvancedField::Channel, {}},
      {"channel stereo", &A::comboBoxChannel, "stereo", TAdvancedField::Channel, {}},
      {"frame rate 300", &A::comboBoxFrameRate, "300", TAdvancedField::FrameRate, {}},
      {"size 9000x100", &A::comboBoxVideoSize, "9000x100", TAdvancedField::VideoSize, {}},
      {"channel 1", &A::comboBoxChannel, "1", TAdvancedField::None, with(&ProfileValues::channel, "1")},
  };
  for (const OkCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_shown.clear();
    TVideoProfile profile = MakeProfile();
    // Refilling from a fresh profile discards the text typed for the previous case, since the same
    // dialog serves every case.
    dialog_.FillFrom(profile);
    // Shown so that visibility can be checked: an accepted OK must hide the dialog, and a refused
    // one must leave it open.
    dialog_.show();
    if (c.box) (dialog_.*c.box)->setEditText(QString::fromUtf8(c.typed));
    dialog_.ButtonOK->click();
    // An accepted OK reports nothing, writes the boxes back and closes. A refused one reports
    // exactly one message, puts focus on the box that BoxOf gives for the refused field, and
    // leaves the profile as it was.
    if (c.refused == TAdvancedField::None) {
      EXPECT_TRUE(g_shown.isEmpty()) << g_shown.join("; ").toStdString();
      EXPECT_EQ(ValuesOf(profile), c.stored);
      EXPECT_FALSE(dialog_.isVisible());
    } else {
      EXPECT_EQ(g_shown, QStringList{MessageFor(c.refused)});
      EXPECT_EQ(dialog_.focusWidget(), dialog_.BoxOf(c.refused));
      EXPECT_EQ(ValuesOf(profile), unchanged);
      EXPECT_TRUE(dialog_.isVisible());
    }
    // Hidden again so that the next case's show starts from a hidden dialog.
    dialog_.hide();
  }
}

TEST_F(SettingAdvanceTest, OnlyTheFirstRefusedTextIsReported) {
  // Three boxes are edited together, and the sample rate 44.1 is refused in every case, so the
  // expected field is the first refused one in the order the dialog checks them: video bit rate,
  // then frame rate, then sample rate.
  const struct {
    const char* vbitrate;
    const char* fps;
    const char* rate;
    TAdvancedField refused;
  } cases[] = {
      {"fast", "25", "44.1", TAdvancedField::VideoBitrate},
      {"768k", "x", "44.1", TAdvancedField::FrameRate},
      {"768k", "25", "44.1", TAdvancedField::SampleRate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.vbitrate) + " " + c.fps + " " + c.rate);
    g_shown.clear();
    TVideoProfile profile = MakeProfile();
    dialog_.FillFrom(profile);
    dialog_.show();
    dialog_.comboBoxVideoBitrate->setEditText(c.vbitrate);
    dialog_.comboBoxFrameRate->setEditText(c.fps);
    dialog_.comboBoxSampleRate->setEditText(c.rate);
    dialog_.ButtonOK->click();
    EXPECT_EQ(g_shown, QStringList{MessageFor(c.refused)});
    EXPECT_EQ(dialog_.focusWidget(), dialog_.BoxOf(c.refused));
    // The stored frame rate is unchanged in every case, whichever box was refused.
    EXPECT_EQ(profile.GetVideoFrameRateDefault(), "25");
    dialog_.hide();
  }
}

TEST_F(SettingAdvanceTest, WithoutErrorTextsTheMessageIsEmpty) {
  TVideoProfile profile = MakeProfile();
  // Without an error text callback the dialog still reports once, with an empty text, so a refusal
  // is never silent.
  dialog_.OnErrorText = nullptr;
  dialog_.FillFrom(profile);
  dialog_.comboBoxFrameRate->setEditText("abc");
  dialog_.ButtonOK->click();
  EXPECT_EQ(g_shown, QStringList{QString()});
}

TEST_F(SettingAdvanceTest, CancelLeavesTheProfileAndRefillingShowsItsValues) {
  TVideoProfile profile = MakeProfile();
  dialog_.FillFrom(profile);
  dialog_.show();
  // Every box gets "1"; Cancel must close the dialog without checking, reporting or writing back
  // any of these texts.
  for (QComboBox* box : {dialog_.comboBoxVideoBitrate, dialog_.comboBoxFrameRate, dialog_.comboBoxVideoSize,
                         dialog_.comboBoxAudioBitrate, dialog_.comboBoxSampleRate, dialog_.comboBoxChannel}) {
    box->setEditText("1");
  }
  dialog_.ButtonCancel->click();
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(ValuesOf(profile), (ProfileValues{"768k", "25", "-1", "128k", "44100", "2"}));
  EXPECT_TRUE(g_shown.isEmpty());
  // Refilling discards the typed texts and shows the profile's values again, with the size's -1
  // shown as "auto".
  dialog_.FillFrom(profile);
  EXPECT_EQ(dialog_.Values().VideoBitrate, "768k");
  EXPECT_EQ(dialog_.Values().VideoSize, "auto");
  EXPECT_EQ(dialog_.Values().Channel, "2");
}

}  // namespace
