/*
 * Copies each GLib log message for tests to read back before handing it on to the default writer.
 * write() adds the text and its shown flag at the same index of two lists, so both must grow and
 * empty together under the one mutex. The readers return copies, taken under that lock.
 */
#include "fakes/captured_log.h"

#include <glib.h>

#include <mutex>

namespace moravin::test {
namespace {

std::mutex& mutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& store() {
  static std::vector<std::string> lines;
  return lines;
}

// Beside each stored line: whether the default writer shows it without G_MESSAGES_DEBUG.
std::vector<bool>& shown() {
  static std::vector<bool> flags;
  return flags;
}

GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
  std::string line;
  for (gsize i = 0; i < count; ++i) {
    if (g_strcmp0(fields[i].key, "MESSAGE") != 0 || fields[i].value == nullptr) continue;
    // A negative length means the value is null-terminated; otherwise it is that many bytes and
    // may lack a terminator.
    line = fields[i].length < 0 ? std::string(static_cast<const char*>(fields[i].value))
                                : std::string(static_cast<const char*>(fields[i].value), fields[i].length);
  }
  {
    std::lock_guard lock(mutex());
    store().push_back(std::move(line));
    shown().push_back((level & (G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG)) == 0);
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void CapturedLog::install() {
  static std::once_flag once;
  // GLib accepts a writer function once per process, so later calls must not reach it.
  std::call_once(once, [] { g_log_set_writer_func(&write, nullptr, nullptr); });
}

std::string CapturedLog::all() {
  std::lock_guard lock(mutex());
  std::string joined;
  for (const auto& line : store()) joined += line + "\n";
  return joined;
}

std::vector<std::string> CapturedLog::lines() {
  std::lock_guard lock(mutex());
  return store();
}

// all() takes the mutex, which is not recursive, so it must not be held here.
bool CapturedLog::contains(const std::string& text) { return all().find(text) != std::string::npos; }

std::vector<std::string> CapturedLog::shownLines() {
  std::lock_guard lock(mutex());
  std::vector<std::string> out;
  for (std::size_t i = 0; i < store().size(); ++i) {
    if (shown()[i]) out.push_back(store()[i]);
  }
  return out;
}

void CapturedLog::clear() {
  std::lock_guard lock(mutex());
  store().clear();
  shown().clear();
}

}  // namespace moravin::test
