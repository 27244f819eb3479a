// Every committed tone decodes from start to end of stream (through a fake sink), so the
// players never meet a file they cannot read.
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "utils/audio_util/e_tone_sound.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// Runs `path` through a playbin into a fake sink that does not wait for the clock and answers
// the message that ended the run: end of stream, an error (with its text) or a time-out.
std::string decodeToEnd(const std::filesystem::path& path) {
  g_autofree char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin) return "no playbin";
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  g_object_set(sink, "sync", FALSE, nullptr);
  g_object_set(playbin, "uri", uri, "audio-sink", sink, nullptr);
  // No video or subtitles: a file that carries them would be a wrong asset anyway.
  gst_element_set_state(playbin, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(playbin);
  // Generous: a busy sanitizer machine decodes a second of sound well within it.
  GstMessage* msg = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  std::string result = "timeout";
  if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS) {
    result = "eos";
  } else if (msg) {
    GError* err = nullptr;
    gst_message_parse_error(msg, &err, nullptr);
    result = std::string("error: ") + (err ? err->message : "?");
    g_clear_error(&err);
  }
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  gst_element_set_state(playbin, GST_STATE_NULL);
  gst_object_unref(playbin);
  return result;
}

TEST(ToneAssets, EveryToneDecodesToEndOfStream) {
  ASSERT_TRUE(gst_init_check(nullptr, nullptr, nullptr));
  for (const EToneSound& tone : EToneSound::values()) {
    SCOPED_TRACE(std::string(tone.file));
    const std::filesystem::path path = std::filesystem::path(moravin::test::sourceDir()) / "assets/audio" / tone.file;
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(decodeToEnd(path), "eos");
  }
}

}  // namespace
}  // namespace moravin
