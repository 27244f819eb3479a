// Where this build's source tree and build folder lie, for tests and benchmarks that read
// the tree's fixtures and assets or run the programs built beside them. One generated
// source holds them (tests/support/build_dirs.cc.in), not the compiles of the programs
// that ask, so those compile alike in every clone and the compiler cache serves one
// clone from another's.
#pragma once

namespace moravin::test {

[[nodiscard]] const char* sourceDir();
[[nodiscard]] const char* binaryDir();

}  // namespace moravin::test
