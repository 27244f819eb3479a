/*
 * Loads the engine on the first look-up and then answers each name from the one kept handle. The
 * constructors only fix the candidate list; lookup() calls open(), which tries the list in order
 * and stops at the first that loads.
 */
#include "orlenta/orlenta_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <utility>

namespace moravin {

OrlentaLibrary::OrlentaLibrary() : OrlentaLibrary(defaultCandidates()) {}

OrlentaLibrary::OrlentaLibrary(std::vector<std::string> candidates) : candidates_(std::move(candidates)) {}

std::vector<std::string> OrlentaLibrary::defaultCandidates() {
  std::vector<std::string> candidates;
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the program's path can't be read, only the bare name is left to try. A program at
  // /opt/app/main looks in /opt/app/lib.
  if (!ec && program.has_parent_path()) {
    const std::filesystem::path beside = program.parent_path() / "lib" / kFileName;
    if (std::filesystem::exists(beside, ec)) candidates.push_back(beside.string());
  }
  candidates.emplace_back(kFileName);
  return candidates;
}

bool OrlentaLibrary::open(std::string& error) {
  // Only success is remembered; after a failure the whole list is tried again.
  if (handle_ != nullptr) return true;
  std::string reasons;
  for (const std::string& candidate : candidates_) {
    // RTLD_GLOBAL is not needed: only this binding resolves the engine's symbols.
    handle_ = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ != nullptr) return true;
    // Reading the loader's message also clears it, so it is fetched once and kept.
    const char* why = dlerror();
    if (!reasons.empty()) reasons += "; ";
    reasons += why != nullptr ? why : candidate + ": unknown loader error";
  }
  error = std::string("cannot open the calendar engine ") + kFileName + ": " +
          (reasons.empty() ? std::string("no place to look for it") : reasons);
  return false;
}

void* OrlentaLibrary::lookup(const char* name, std::string& error) {
  if (!open(error)) return nullptr;
  dlerror();  // clear a stale message
  void* address = dlsym(handle_, name);
  if (address == nullptr) {
    const char* why = dlerror();
    error = std::string("the calendar engine ") + kFileName + " has no export " + name +
            (why != nullptr ? std::string(": ") + why : std::string());
  }
  return address;
}

}  // namespace moravin
