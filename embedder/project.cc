/*
 * Works out where the application library and data directory lie, beside the running program
 * unless the caller names both, and keeps the entry point's arguments.
 */
#include "embedder/project.h"

#include <unistd.h>

#include <climits>

namespace embedder {

std::string Project::programDirectory() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink writes no terminator, so the length bounds the text.
  std::string path(buf, static_cast<size_t>(n));
  auto slash = path.rfind('/');
  // "/opt/app/run" gives "/opt/app".
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

Project::Project() {
  const std::string dir = programDirectory();
  appLibrary_ = dir + "/lib/libapp.so";
  data_ = dir + "/data";
}

Project::Project(std::string appLibraryPath, std::string dataPath)
    : appLibrary_(std::move(appLibraryPath)), data_(std::move(dataPath)) {}

void Project::setEntrypointArguments(char** argv) {
  args_.clear();
  // Stops at the closing null pointer; a null argv leaves the list empty.
  for (char** a = argv; a && *a; ++a) args_.emplace_back(*a);
}

}  // namespace embedder
