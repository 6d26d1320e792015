"""Runs python with the given arguments in a network namespace of its own, its loopback up, so that a test
that needs a fixed port (the analyzer's default ones) runs beside the others. Where namespaces are not
allowed it runs them in the machine's network; CTest's lock on the port keeps such tests apart then.

Usage: python3 own_network.py -m unittest -v <module>
"""

import fcntl
import os
import socket
import struct
import subprocess
import sys

SIOCGIFFLAGS = 0x8913
SIOCSIFFLAGS = 0x8914
IFF_UP = 0x1
# struct ifreq: the interface name, then the flags in a union of 24 bytes.
IFREQ = "16sh22x"
INSIDE = "ANALYZER_OWN_NETWORK"


def loopback_up():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as control:
        flags = struct.unpack(IFREQ, fcntl.ioctl(control, SIOCGIFFLAGS, struct.pack(IFREQ, b"lo", 0)))[1]
        fcntl.ioctl(control, SIOCSIFFLAGS, struct.pack(IFREQ, b"lo", flags | IFF_UP))


def namespaces_allowed():
    try:
        return subprocess.run(["unshare", "-n", "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


def main():
    arguments = sys.argv[1:]
    if os.environ.get(INSIDE) == "1":
        loopback_up()
    elif namespaces_allowed():
        environment = dict(os.environ)
        environment[INSIDE] = "1"
        os.execvpe("unshare", ["unshare", "-n", sys.executable, os.path.abspath(__file__)] + arguments, environment)
    else:
        print("own_network: no network namespace allowed; using the machine's network", file=sys.stderr)
    os.execv(sys.executable, [sys.executable] + arguments)


if __name__ == "__main__":
    main()
