#!/usr/bin/env python3
"""A relay between one program and the local service that can lose one answer on its way
back, as a dropped connection or a quit loses it after the service has stored the request.

Every connection is passed through as it comes, the notification socket's too; where the
service names its own address (the notification host of a sign-in's answer) the relay
names its own instead, of the same length, so the program keeps to the relay. On SIGUSR1
the relay waits for the next request whose first line starts with one of the `request`s
(e.g. "POST /api/data/v1/upload "): that request reaches the service whole, and the
service's answer is held back; on SIGUSR2 the connections holding an answer are closed
without a byte of it. Each step is printed on its own line ("relay listening on PORT",
"caught: ...", "answer held", "answer dropped"), flushed, so a flow waits on them.

Usage: answer_drop_relay.py PORT_FILE SERVICE_PORT REQUEST...
"""
import os
import signal
import socket
import sys
import threading

port_file, service_port = sys.argv[1], int(sys.argv[2])
requests = [r.encode() for r in sys.argv[3:]]
longest = max(len(r) for r in requests)
service_address = b'127.0.0.1:%d' % service_port
relay_address = b''  # set once listening
armed = threading.Event()
lock = threading.Lock()
# Each SIGUSR2 ends a round of holding: an answer held before it is dropped.
released = threading.Condition()
rounds = 0


said = threading.Lock()


def say(line):
    # One write a line under a lock of its own: two answers dropped at once must not
    # print as one line ("answer droppedanswer dropped"), which a flow counting lines misses.
    with said:
        sys.stdout.write(line + '\n')
        sys.stdout.flush()


def upstream(client, server, conn):
    """Client to service; marks the connection when the awaited request passes."""
    tail = b''
    try:
        while True:
            chunk = client.recv(65536)
            if not chunk:
                break
            with lock:
                # A request line split between two reads is still seen.
                seen = [r for r in requests if r in tail + chunk]
                if armed.is_set() and seen:
                    armed.clear()
                    conn['caught'] = True
                    say('caught: ' + seen[0].decode().strip())
            tail = chunk[-longest:]
            server.sendall(chunk)
    except OSError:
        pass
    finally:
        try:
            server.shutdown(socket.SHUT_WR)
        except OSError:
            pass


def downstream(client, server, conn):
    """Service to client; an answer to the caught request is held, then dropped."""
    try:
        while True:
            chunk = server.recv(65536)
            if not chunk:
                break
            if conn['caught']:
                with released:
                    held_in = rounds
                    say('answer held')
                    released.wait_for(lambda: rounds > held_in)
                say('answer dropped')
                break
            client.sendall(chunk.replace(service_address, relay_address))
    except OSError:
        pass
    finally:
        for s in (client, server):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


def release():
    """Drops every answer held now (run off the signal handler: it takes the lock)."""
    global rounds
    with released:
        rounds += 1
        released.notify_all()


def serve(client):
    try:
        server = socket.create_connection(('127.0.0.1', service_port))
    except OSError:
        client.close()
        return
    conn = {'caught': False}
    threading.Thread(target=upstream, args=(client, server, conn), daemon=True).start()
    threading.Thread(target=downstream, args=(client, server, conn), daemon=True).start()


def listen():
    """A listener on a port of as many digits as the service's: an address replaced in an
    answer keeps the answer's length."""
    for _ in range(200):
        listener = socket.socket()
        listener.bind(('127.0.0.1', 0))
        if len(str(listener.getsockname()[1])) == len(str(service_port)):
            listener.listen(64)
            return listener
        listener.close()
    sys.exit('no port of %d digits' % len(str(service_port)))


def main():
    global relay_address
    signal.signal(signal.SIGUSR1, lambda *_: armed.set())
    signal.signal(signal.SIGUSR2, lambda *_: threading.Thread(target=release, daemon=True).start())
    listener = listen()
    port = listener.getsockname()[1]
    relay_address = b'127.0.0.1:%d' % port
    with open(port_file + '.part', 'w') as f:
        f.write(str(port))
    os.rename(port_file + '.part', port_file)
    say('relay listening on %d' % port)
    while True:
        client, _ = listener.accept()
        serve(client)


main()
