// Picture and sound stay together through a conversion: the sync clip
// flashes white exactly when a click sounds, and after conversion to each
// device target every flash is shown within 40 ms of its click, by the
// time stamps a player goes by.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/device_targets.h"
#include "tests/engine/sync_events.h"

namespace engine::testing {
namespace {

TEST_F(EngineTest, SyncClipFlashesWhenItClicks) {
  const TEvents events = FindEvents(Fixture("flash-click.mp4"));
  ExpectInSync(events);
  if (HasFatalFailure()) return;
  // The events are where the clip was made to have them: 0.52 s, 1.24 s, 1.76 s.
  EXPECT_NEAR(events.flashes[0], 0.52, 0.001);
  EXPECT_NEAR(events.clicks[2], 1.76, 0.001);
}

class AVSyncTest : public RunTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AVSyncTest, FlashAndClickStayTogether) {
  const TDeviceTarget& target = DeviceTarget(GetParam());
  const std::string output = File(std::string("sync.") + target.extension);
  Convert(TargetSteps(Fixture("flash-click.mp4"), target, output));
  if (HasFatalFailure()) return;
  ExpectInSync(FindEvents(output));
}

INSTANTIATE_TEST_SUITE_P(DeviceTargets, AVSyncTest,
                         ::testing::Values("mp4", "avi", "3gp", "mpeg", "wmv", "webm"));

}  // namespace
}  // namespace engine::testing
