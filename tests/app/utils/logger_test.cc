/*
 * Sends log calls through a GLib writer function that keeps the records in memory, then checks
 * their level, message and fields. The writer must be installed before the first call, and the
 * checks find the records by call order.
 */
#include "utils/logger.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace moravin {
namespace {

struct Record {
  GLogLevelFlags level;
  std::map<std::string, std::string> fields;
};
std::vector<Record> gRecords;

GLogWriterOutput capture(GLogLevelFlags level, const GLogField* fields, gsize n, gpointer) {
  Record r{level, {}};
  for (gsize i = 0; i < n; ++i) {
    // GLib gives null-terminated strings the length -1. Fields with a byte count are skipped, as
    // they need not end in a null.
    if (fields[i].length < 0) r.fields[fields[i].key] = static_cast<const char*>(fields[i].value);
  }
  gRecords.push_back(r);
  return G_LOG_WRITER_HANDLED;
}

TEST(Logger, WritesStructuredRecordsWithTopicAndLevel) {
  g_log_set_writer_func(&capture, nullptr, nullptr);  // once per process, by GLib's rule
  Logger::debug("sync", "getCloudConfig Failed: result:{}, errorid:{}", 0, 500);
  Logger::error("store", "cannot open {}", "x");
  Logger::info("net", "100% done {}", "{}");  // braces and percent signs in values stay literal
  ASSERT_EQ(gRecords.size(), 3u);
  // The level can carry flag bits beside the level itself, so it is masked before comparing.
  EXPECT_EQ(gRecords[0].level & G_LOG_LEVEL_MASK, G_LOG_LEVEL_DEBUG);
  EXPECT_EQ(gRecords[0].fields["MESSAGE"], "[sync] getCloudConfig Failed: result:0, errorid:500");
  EXPECT_EQ(gRecords[0].fields["MORAVIN_TOPIC"], "sync");
  EXPECT_EQ(gRecords[0].fields["GLIB_DOMAIN"], "moravin");
  EXPECT_EQ(gRecords[1].level & G_LOG_LEVEL_MASK, G_LOG_LEVEL_CRITICAL);
  EXPECT_EQ(gRecords[1].fields["PRIORITY"], "3");
  EXPECT_EQ(gRecords[2].fields["MESSAGE"], "[net] 100% done {}");
}

}  // namespace
}  // namespace moravin
