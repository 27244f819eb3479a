// This program's tests play other users of the machine who listen on loopback addresses
// and hold every source port toward one port: where it may (as root), it runs them in a
// network of its own, so that no other program of the machine meets those listeners or
// finds 127.0.0.1's ports taken meanwhile.
#include <gtest/gtest.h>

#include "support/private_network.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  moravin::test::enterPrivateNetwork();  // before any thread starts
  return RUN_ALL_TESTS();
}
