/*
 * Spawns the service with a merged environment, learns its port from the file it is told to write
 * its address to, and ends it by signal. The constructor deletes a leftover address file before
 * the spawn, so waitPort() cannot pick up the port of an earlier run. pid_ is the shared state:
 * above zero it names a spawned child, and -1 makes stop() and kill() do nothing.
 */
#include "support/service_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

#include "support/build_dirs.h"

extern char** environ;

namespace moravin::test {

ServiceProcess::ServiceProcess(const std::string& dataDir, std::vector<std::string> environment)
    : urlFile_(dataDir + "/url") {
  ::unlink(urlFile_.c_str());
  const std::string program = std::string(moravin::test::binaryDir()) + "/bin/moravin-service";
  const std::string log = dataDir + "/service.log";
  std::vector<std::string> args = {program, "--data", dataDir, "--port", "0", "--url-file", urlFile_};
  std::vector<char*> argv;
  // argv and envp hold bare pointers into the strings of args, environment and environ, so none of
  // those may change before posix_spawn() returns.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view name(*e, std::strcspn(*e, "="));
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& set) {
      // The '=' check compares whole names: "TZDIR=/x" has 'D' at index 2, so it does not replace
      // an inherited TZ, while "TZ=UTC" does.
      return set.size() > name.size() && set.compare(0, name.size(), name) == 0 && set[name.size()] == '=';
    });
    if (!replaced) envp.push_back(*e);
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

ServiceProcess::~ServiceProcess() { kill(); }

int ServiceProcess::waitPort() {
  // Bounded only so that a service that never starts ends the wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until && pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
    std::ifstream in(urlFile_);
    std::string url;
    if (std::getline(in, url) && !url.empty()) {
      port_ = std::stoi(url.substr(url.rfind(':') + 1));
      return port_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

int ServiceProcess::stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is reaped at this point; clearing pid_ keeps the destructor from signalling a
      // number the system may have given to another process.
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill();
  return -1;
}

void ServiceProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace moravin::test
