// A desktop notification daemon for tests: owns org.freedesktop.Notifications on the bus
// at `busAddress` from its own thread and main context, records every Notify and answers
// it (ids counting from 1, a replaced id kept) — or, in hang mode, holds the calls
// unanswered until release() or destruction. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace moravin::test {

class FakeNotificationDaemon final {
 public:
  enum class Mode { answer, hang };
  struct Notify {
    std::string appName;
    std::uint32_t replacesId = 0;
    std::string appIcon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    std::map<std::string, std::string> hints;  // values printed in GVariant text form
    std::int32_t expireTimeout = 0;
    std::uint32_t id = 0;  // the id answered (0 while held)
  };

  // Starts owning the name; returns once it is owned (or failed to be).
  FakeNotificationDaemon(std::string busAddress, Mode mode, std::vector<std::string> capabilities = {"body"});
  ~FakeNotificationDaemon();
  FakeNotificationDaemon(const FakeNotificationDaemon&) = delete;
  FakeNotificationDaemon& operator=(const FakeNotificationDaemon&) = delete;

  [[nodiscard]] bool owned() const;
  [[nodiscard]] std::vector<Notify> calls() const;
  // Waits until `count` Notify calls arrived (held ones included); false when `limit` passed.
  bool waitForCalls(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // Answers every held call and answers later ones at once.
  void release();

  // The address of a private bus for this test program, started once (GTestDBus).
  [[nodiscard]] static std::string privateBus();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace moravin::test
