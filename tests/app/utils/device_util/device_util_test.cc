/*
 * Points the device code at files in a temporary home and checks the name, id and tablet answer it
 * gives. The inputs go through DeviceUtil::setSources, static state that the tests share, so a
 * test that depends on them sets them before it asks. Names come from release files in order of
 * preference; ids from a hashed machine id or, failing that, a random one kept on disk.
 */
#include "utils/device_util/device_util.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/temp_home.h"

namespace moravin {
namespace {

namespace fs = std::filesystem;

class DeviceUtilTest : public ::testing::Test {
 protected:
  // The sources outlive the fixture object, so without this reset the next test would start with
  // paths into this test's home.
  void TearDown() override { DeviceUtil::setSources({}); }

  // Writes `content` to a file in the temporary home; returns its path.
  std::string file(const std::string& name, const std::string& content) {
    const fs::path path = home_.home() / name;
    // The stream is a temporary: it is flushed and closed when this statement ends, before the
    // code under test opens the path.
    std::ofstream(path) << content;
    return path.string();
  }
  std::string missing(const std::string& name) const { return (home_.home() / name).string(); }

  test::TempHome home_;
};

bool isLowerHexId(const std::string& id) {
  return id.size() == 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST_F(DeviceUtilTest, DeviceNameFollowsReleaseFiles) {
  struct Case {
    const char* name;
    const char* etcOsRelease;   // nullptr: file missing
    const char* usrOsRelease;
    const char* lsbRelease;
    const char* expected;
  };
  const Case cases[] = {
      {"double quotes removed", "NAME=\"Debian\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", nullptr, nullptr,
       "Debian GNU/Linux 12 (bookworm)"},
      {"unquoted", "PRETTY_NAME=Arch\n", nullptr, nullptr, "Arch"},
      {"single quotes", "PRETTY_NAME='Fedora 40'\n", nullptr, nullptr, "Fedora 40"},
      {"escaped quote inside", "PRETTY_NAME=\"My \\\"Linux\\\"\"\n", nullptr, nullptr, "My \"Linux\""},
      {"etc missing: usr/lib", nullptr, "PRETTY_NAME=\"openSUSE Tumbleweed\"", nullptr, "openSUSE Tumbleweed"},
      {"no PRETTY_NAME: lsb-release", "NAME=Foo\n", nullptr, "DISTRIB_ID=Ubuntu\nDISTRIB_DESCRIPTION=\"Ubuntu 22.04.4 LTS\"\n",
       "Ubuntu 22.04.4 LTS"},
      {"nothing readable", nullptr, nullptr, nullptr, "Linux"},
      {"empty PRETTY_NAME falls through", "PRETTY_NAME=\"\"\n", nullptr, nullptr, "Linux"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceUtil::Sources sources;
    // A missing file gets a name of its own because files from earlier rows stay behind: in the
    // "etc missing" row, os-release still holds the "My Linux" text, and none1 keeps it from being
    // found.
    sources.osReleaseFiles = {c.etcOsRelease ? file("os-release", c.etcOsRelease) : missing("none1"),
                              c.usrOsRelease ? file("usr-os-release", c.usrOsRelease) : missing("none2")};
    sources.lsbReleaseFile = c.lsbRelease ? file("lsb-release", c.lsbRelease) : missing("none3");
    DeviceUtil::setSources(sources);
    EXPECT_EQ(DeviceUtil::getDeviceName(), c.expected);
    EXPECT_EQ(DeviceUtil::getSystemVersion(), c.expected);
  }
}

TEST_F(DeviceUtilTest, DeviceIdIsKeyedHashOfMachineIdNeverTheRawId) {
  const std::string machineId = "0123456789abcdef0123456789abcdef";
  DeviceUtil::Sources sources;
  // The file ends in a newline but the text given to appSpecificId below does not, so equal ids
  // show that the line end is dropped before hashing.
  sources.machineIdFile = file("machine-id", machineId + "\n");
  sources.storedIdFile = missing("device_id");
  DeviceUtil::setSources(sources);

  const std::string id = DeviceUtil::getDeviceId();
  // HMAC-SHA256 keyed with the application key, first 128 bits (checked against an
  // independent implementation).
  EXPECT_EQ(id, "d4a5b125e1a6a05e76c437d0ef8d6866");
  EXPECT_NE(id, machineId);
  EXPECT_EQ(DeviceUtil::appSpecificId(machineId), id);
  EXPECT_NE(DeviceUtil::appSpecificId("fedcba9876543210fedcba9876543210"), id);
  EXPECT_FALSE(fs::exists(sources.storedIdFile)) << "a readable machine id needs nothing stored";
}

TEST_F(DeviceUtilTest, WithoutMachineIdRandomIdIsMadeOnceAndKept) {
  // No file, an empty one, a placeholder word and too few characters all count as no machine id.
  // The cast is needed because a bare nullptr beside string literals gives the list no single
  // element type.
  for (const char* machineIdContent : {static_cast<const char*>(nullptr), "", "uninitialized\n", "1234"}) {
    SCOPED_TRACE(machineIdContent ? machineIdContent : "(missing)");
    // The id of the round before has to go, or it would be read back and no new one made.
    fs::remove(home_.home() / "device_id");
    DeviceUtil::Sources sources;
    sources.machineIdFile = machineIdContent ? file("machine-id", machineIdContent) : missing("no-machine-id");
    sources.storedIdFile = (home_.home() / "device_id").string();
    DeviceUtil::setSources(sources);

    const std::string id = DeviceUtil::getDeviceId();
    EXPECT_TRUE(isLowerHexId(id)) << id;
    EXPECT_NE(id, "Unknown Linux Device");
    struct stat st {};
    ASSERT_EQ(::stat(sources.storedIdFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    DeviceUtil::setSources(sources);  // a later run reads the stored id back
    EXPECT_EQ(DeviceUtil::getDeviceId(), id);
  }
}

// storedIdFile is left unset, so the id lands under the documents folder of the temporary home;
// reading it with >> ignores a line end after it.
TEST_F(DeviceUtilTest, RandomIdIsKeptBesideTheStoreByDefault) {
  DeviceUtil::Sources sources;
  sources.machineIdFile = missing("no-machine-id");
  DeviceUtil::setSources(sources);
  const std::string id = DeviceUtil::getDeviceId();

  std::ifstream stored(home_.documentsDir() / "Moravin" / "device_id");
  std::string text;
  stored >> text;
  EXPECT_EQ(text, id);
  EXPECT_TRUE(isLowerHexId(id));
}

TEST_F(DeviceUtilTest, TabletAnswerIsDecidedByTheFirstCall) {
  DeviceUtil::setSources({});
  EXPECT_TRUE(DeviceUtil::isTablet(1280, 800));
  EXPECT_TRUE(DeviceUtil::isTablet(500, 400)) << "kept after the window is resized";
  // Setting the sources also forgets the tablet answer. Otherwise the true from 1280 by 800 would
  // still stand, and 800 by 599 would return true as well.
  DeviceUtil::setSources({});
  EXPECT_FALSE(DeviceUtil::isTablet(800, 599));
}

TEST_F(DeviceUtilTest, FixedAnswersOfThisPlatform) {
  EXPECT_EQ(DeviceUtil::getPlatform(), "linux");
  EXPECT_EQ(DeviceUtil::getDeviceModel(), "unknown");
  EXPECT_EQ(DeviceUtil::getAndriodBrand(), "");
}

}  // namespace
}  // namespace moravin
