// The local service program (build/bin/moravin-service) as a child of a test or a
// benchmark: started on a port the system picks with the given data folder, its log
// appended to service.log there, killed (SIGKILL) when the object goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace moravin::test {

class ServiceProcess final {
 public:
  // `environment` ("NAME=value" each) is set for the program over what the test's own has.
  explicit ServiceProcess(const std::string& dataDir, std::vector<std::string> environment = {});
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;
  ~ServiceProcess();

  // The port once it listens; 0 when it ended or did not come up within 30 s.
  int waitPort();
  [[nodiscard]] pid_t pid() const { return pid_; }
  // "http://127.0.0.1:<port>/" after waitPort() succeeded.
  [[nodiscard]] std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void kill();
  // Asks it to stop (SIGTERM) and waits at most 30 s for its end: its exit status as
  // waitpid gives it, or -1 when it did not end (it is then killed).
  int stop();

 private:
  std::string urlFile_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace moravin::test
