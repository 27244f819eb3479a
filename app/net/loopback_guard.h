// Keeps a libsoup session's plain (http, ws) connections on this machine to the user's
// own programs, whatever loopback name an address gave. Each one
//  - leaves from a loopback source address picked at random for it when it goes to
//    127.0.0.0/8 (all of which is this machine): another user who holds every source
//    port of 127.0.0.1 toward the service's port does not keep the program out;
//  - is used only when the kernel says the socket at its far end (the one that accepted
//    it, or the listener it waits at) is this user's. Any other, another user's program
//    on [::1], on 127.0.0.2 or on the service's port while the service is away, is shut
//    before a byte is written, logged, and its message marked: the client reads
//    refused() and says why in words.
// https and wss are left alone: the certificate tells who answers. UI thread (the
// session's context).
#pragma once

#include <libsoup/soup.h>

namespace moravin {

class LoopbackGuard final {
 public:
  LoopbackGuard() = delete;

  // Guards every message `session` queues from now on.
  static void guard(SoupSession* session);
  // Whether `message`'s connection was refused as not the user's own.
  [[nodiscard]] static bool refused(SoupMessage* message);
};

}  // namespace moravin
