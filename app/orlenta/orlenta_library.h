// The engine library opened through the dynamic loader by its SONAME
// "liborlenta_plugin.so": first as <program dir>/lib/liborlenta_plugin.so, else by the
// loader's own search, which finds the copy the launcher already linked. The handle is
// never closed. Used under the binding's lock.
#pragma once

#include <string>
#include <vector>

#include "orlenta/orlenta_symbols.h"

namespace moravin {

class OrlentaLibrary final : public OrlentaSymbols {
 public:
  static constexpr const char* kFileName = "liborlenta_plugin.so";

  // Tries <program dir>/lib/<kFileName>, then the bare file name.
  OrlentaLibrary();
  // Tries exactly these file names or paths, in order (tests).
  explicit OrlentaLibrary(std::vector<std::string> candidates);
  OrlentaLibrary(const OrlentaLibrary&) = delete;
  OrlentaLibrary& operator=(const OrlentaLibrary&) = delete;

  [[nodiscard]] void* lookup(const char* name, std::string& error) override;

  // The default candidates: the program's own lib/ folder first.
  [[nodiscard]] static std::vector<std::string> defaultCandidates();

 private:
  [[nodiscard]] bool open(std::string& error);

  std::vector<std::string> candidates_;
  void* handle_ = nullptr;
};

}  // namespace moravin
