// The cloud fixture with a pinned clock and pinned device facts (system name, machine
// id), so the launch-time requests have known values.
#pragma once

#include <fstream>

#include "fakes/cloud_fixture.h"
#include "utils/date_util/clock.h"
#include "utils/device_util/device_util.h"

namespace moravin::test {

// Points DeviceUtil at files written under the fixture's home and holds the clock at kNow until
// setNow moves it, so a test can predict the device and time values in its requests. The base
// SetUp runs first, before home_ supplies the paths.
class LaunchFixture : public CloudFixture {
 protected:
  static constexpr const char* kSystem = "Debian GNU/Linux 12 (bookworm)";
  // 2024-10-01 12:00:00 UTC
  static constexpr std::int64_t kNow = 1727784000;

  void SetUp() override {
    CloudFixture::SetUp();
    const auto dir = home_.home();
    std::ofstream(dir / "os-release") << "NAME=Debian\nPRETTY_NAME=\"" << kSystem << "\"\n";
    std::ofstream(dir / "machine-id") << "0123456789abcdef0123456789abcdef\n";
    DeviceUtil::Sources sources;
    sources.osReleaseFiles = {(dir / "os-release").string()};
    // Nothing is written at this path, which leaves os-release as the file that supplies the
    // system name.
    sources.lsbReleaseFile = (dir / "none").string();
    sources.machineIdFile = (dir / "machine-id").string();
    sources.storedIdFile = (dir / "device_id").string();
    DeviceUtil::setSources(sources);
  }
  void TearDown() override {
    // The sources are set through a static call, so they would otherwise outlast this test and
    // still point into its home.
    DeviceUtil::setSources(DeviceUtil::Sources());
    CloudFixture::TearDown();
  }

  void setNow(std::int64_t seconds) { clock_.set(DateTime::fromMicrosecondsSinceEpoch(seconds * 1'000'000)); }

  FixedClock clock_{DateTime::fromMicrosecondsSinceEpoch(kNow * 1'000'000)};
};

}  // namespace moravin::test
