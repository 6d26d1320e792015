"""Runs a command in a network namespace of its own, with its loopback up, so that the fixed ports of the
analyzer's links (the GUI's 3111, the test server's) never meet another test's. Where a namespace cannot
be made (not root), the command runs in the machine's namespace; CMake then puts the tests under a lock.

Usage: own_network.py --check | own_network.py COMMAND [ARGUMENT...]
"""

import ctypes
import fcntl
import os
import socket
import struct
import sys

CLONE_NEWNET = 0x40000000
SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1


def enter_own_network():
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(CLONE_NEWNET) != 0:
        return os.strerror(ctypes.get_errno())
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        request = struct.pack("16sH14s", b"lo", 0, b"")
        flags = struct.unpack_from("16sH", fcntl.ioctl(control, SIOCGIFFLAGS, request))[1]
        fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack("16sH14s", b"lo", flags | IFF_UP, b""))
    return None


def main(arguments):
    if not arguments:
        print(__doc__, file=sys.stderr)
        return 2
    refused = enter_own_network()
    if arguments == ["--check"]:
        return 0 if refused is None else 1
    if refused is not None:
        print("own_network: no network namespace of its own (%s); using the machine's" % refused, file=sys.stderr)
    os.execvp(arguments[0], arguments)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
