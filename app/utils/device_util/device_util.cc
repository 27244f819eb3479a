/*
 * Tells what the machine is, with the name, the id and the tablet answer computed at first request
 * and cached behind one mutex. Name and id each walk a chain of fallbacks: the release files end
 * in a fixed word, the machine id in a random id kept on disk. The getters hold the mutex while
 * the compute helpers read and write files, so a helper must not call back into a getter that
 * locks: the mutex is not recursive.
 */
#include "utils/device_util/device_util.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <optional>
#include <random>

#include "utils/documents_dir.h"
#include "utils/logger.h"
#include "utils/string_util.h"

namespace moravin {
namespace {

// Key of the application-specific device id (machine-id(5): never hand the raw
// machine id to anyone; derive an id of our own from it). Changing it changes
// every device id the service knows, so it stays fixed.
constexpr std::string_view kDeviceIdKey = "2366412109429df17f0b1d1f09ebb438";
// Must stay a multiple of 8, since randomHexId() adds eight digits per word, and at most 64, the
// length of the digest appSpecificId() cuts.
constexpr std::size_t kIdHexDigits = 32;
constexpr std::size_t kMaxReleaseLines = 1000;  // os-release files have a few dozen
constexpr double kTabletMinSide = 600.0;

// An empty optional means not computed yet; the mutex guards the sources as well as the answers.
struct State {
  std::mutex mutex;
  DeviceUtil::Sources sources;
  std::optional<std::string> name;
  std::optional<std::string> id;
  std::optional<bool> tablet;
};

State& state() {
  static State s;
  return s;
}

// An empty file gives an empty string, not nullopt; only an empty path or a failed read does.
std::optional<std::string> readFile(const std::string& path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (path.empty() || !g_file_get_contents(path.c_str(), &contents, &length, nullptr)) {
    return std::nullopt;
  }
  std::string text(contents, length);
  g_free(contents);
  return text;
}

// A value of a shell-style KEY=VALUE file (os-release, lsb-release): surrounding
// quotes removed, backslash escapes inside double quotes resolved.
std::optional<std::string> releaseValue(std::string_view content, std::string_view key) {
  std::size_t pos = 0;
  for (std::size_t line = 0; line < kMaxReleaseLines && pos < content.size(); ++line) {
    std::size_t end = content.find('\n', pos);
    // The last line may lack its newline; pos then lands past the end and stops the loop.
    if (end == std::string_view::npos) end = content.size();
    const std::string_view row = StringUtil::trim(content.substr(pos, end - pos));
    pos = end + 1;
    const std::size_t eq = row.find('=');
    // The whole trimmed key must match, so a commented-out "#PRETTY_NAME=x" is passed over. The
    // first match decides, even with an empty value.
    if (eq == std::string_view::npos || StringUtil::trim(row.substr(0, eq)) != key) continue;
    std::string_view raw = StringUtil::trim(row.substr(eq + 1));
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') && raw.back() == raw.front()) {
      const bool doubleQuoted = raw.front() == '"';
      raw = raw.substr(1, raw.size() - 2);
      if (!doubleQuoted) return std::string(raw);
      std::string value;
      for (std::size_t i = 0; i < raw.size(); ++i) {
        // The character after a backslash is taken as it is: a\"b gives a"b, and \n gives a plain
        // n. A backslash at the very end is kept.
        if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
        value.push_back(raw[i]);
      }
      return value;
    }
    return std::string(raw);
  }
  return std::nullopt;
}

std::string computeName(const DeviceUtil::Sources& sources) {
  for (const auto& file : sources.osReleaseFiles) {
    if (auto content = readFile(file)) {
      // An empty name counts as none, and the next file is tried.
      if (auto name = releaseValue(*content, "PRETTY_NAME"); name && !name->empty()) return *name;
    }
  }
  if (auto content = readFile(sources.lsbReleaseFile)) {
    if (auto name = releaseValue(*content, "DISTRIB_DESCRIPTION"); name && !name->empty()) return *name;
  }
  return "Linux";
}

bool isHexId(std::string_view s) {
  return s.size() == kIdHexDigits &&
         std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

std::string documentsStoredIdFile() {
  const auto folder = DocumentsDir::appFolder();
  return folder.empty() ? std::string() : (folder / "device_id").string();
}

std::string randomHexId() {
  std::random_device device;  // the kernel's random source
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  // Four 32-bit words of eight digits each, highest four bits first: 0x1A2B3C4D adds "1a2b3c4d".
  for (std::size_t i = 0; i < kIdHexDigits / 8; ++i) {
    const std::uint32_t word = device();
    for (int shift = 28; shift >= 0; shift -= 4) id.push_back(kHex[(word >> shift) & 0xF]);
  }
  return id;
}

// An id of our own for a machine without a readable machine id: made once and kept
// beside the key-value store, so it stays the same across runs.
std::string storedRandomId(const DeviceUtil::Sources& sources) {
  const std::string path = sources.storedIdFile.empty() ? documentsStoredIdFile() : sources.storedIdFile;
  if (auto stored = readFile(path)) {
    std::string id(StringUtil::trim(*stored));
    // Anything but 32 hex digits is treated as no id, and the file is then overwritten with a new
    // one.
    if (isHexId(id)) {
      std::transform(id.begin(), id.end(), id.begin(), [](char c) { return g_ascii_tolower(c); });
      return id;
    }
  }
  std::string id = randomHexId();
  if (path.empty()) {
    Logger::warning("device", "no folder to keep the device id in; it holds for this run only");
    return id;
  }
  std::unique_ptr<gchar, decltype(&g_free)> dir(g_path_get_dirname(path.c_str()), &g_free);
  GError* error = nullptr;
  // The folder must exist before the write. If creating it fails, the write is skipped and error
  // stays null, which the message below relies on. The consistent mode keeps a crash from leaving
  // a half-written id.
  if (g_mkdir_with_parents(dir.get(), 0700) != 0 ||
      !g_file_set_contents_full(path.c_str(), (id + "\n").c_str(), -1,
                                G_FILE_SET_CONTENTS_CONSISTENT, 0600, &error)) {
    // The id still holds for this run; the next run makes another one.
    Logger::warning("device", "device id could not be stored in {}: {}", path,
                    error ? error->message : "cannot create its folder");
    g_clear_error(&error);
  }
  return id;
}

std::string computeId(const DeviceUtil::Sources& sources) {
  if (auto content = readFile(sources.machineIdFile)) {
    // A view into content, so it must not outlive this block.
    const std::string_view machineId = StringUtil::trim(*content);
    if (isHexId(machineId)) return DeviceUtil::appSpecificId(machineId);
  }
  return storedRandomId(sources);
}

}  // namespace

void DeviceUtil::setSources(Sources sources) {
  // Sources and answers change under one lock, so no getter can pair an old answer with new
  // sources.
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.sources = std::move(sources);
  s.name.reset();
  s.id.reset();
  s.tablet.reset();
}

std::string DeviceUtil::getPlatform() { return "linux"; }

std::string DeviceUtil::getPlatformLowerCase() {
  std::string text = getPlatform();
  for (char& c : text) c = static_cast<char>(g_ascii_tolower(c));
  return text;
}

std::string DeviceUtil::getDeviceName() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.name) s.name = computeName(s.sources);
  return *s.name;
}

std::string DeviceUtil::getSystemVersion() { return getDeviceName(); }

std::string DeviceUtil::getDeviceId() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Held through the file work, so two threads asking at once cannot each make a random id.
  if (!s.id) s.id = computeId(s.sources);
  return *s.id;
}

std::string DeviceUtil::getAndriodBrand() { return {}; }

std::string DeviceUtil::getDeviceModel() { return "unknown"; }

bool DeviceUtil::isTablet(double logicalWidth, double logicalHeight) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // 1024 by 600 gives true, 1024 by 599 false; later calls ignore their arguments.
  if (!s.tablet) s.tablet = std::min(logicalWidth, logicalHeight) >= kTabletMinSide;
  return *s.tablet;
}

std::string DeviceUtil::appSpecificId(std::string_view machineId) {
  // Key and machine id go in as their hex text, not as the bytes it spells; decoding either, or
  // changing letter case, would change the id.
  std::unique_ptr<gchar, decltype(&g_free)> hmac(
      g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(kDeviceIdKey.data()),
                              kDeviceIdKey.size(), reinterpret_cast<const guchar*>(machineId.data()),
                              machineId.size()),
      &g_free);
  return std::string(hmac.get(), kIdHexDigits);  // SHA-256 gives 64 hex digits
}

}  // namespace moravin
