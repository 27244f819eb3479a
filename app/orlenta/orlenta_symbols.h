// Where the engine binding finds the engine's exported functions: the real library
// (OrlentaLibrary) or, in tests, a table of stand-in functions. Called under the
// binding's lock, so implementations need no lock of their own.
#pragma once

#include <string>

namespace moravin {

class OrlentaSymbols {
 public:
  virtual ~OrlentaSymbols() = default;

  // The address of the export `name`, or nullptr with `error` saying why: the library
  // could not be opened (naming the file and the loader's message) or lacks the export
  // (naming it). A failed call leaves nothing cached, so the next call tries again.
  [[nodiscard]] virtual void* lookup(const char* name, std::string& error) = 0;
};

}  // namespace moravin
