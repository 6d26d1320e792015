"""A fake test server for the analyzer's test link, in the Python standard library only.

It speaks the link's frames independently of the firmware: a 32-byte little-endian header (addresses,
header byte, flags, command code, 24-bit length, period, time stamp) and, with the data flag and a
length, a payload of the content and its CRC-32. Every response it reads is checked against the request
it answers; any wrong byte fails the test.
"""

import select
import socket
import struct
import threading
import time
import zlib

HEADER_SIZE = 32
DATA_FLAG = 0x0001


class Request:
    """A request carrying what a response must not copy: padding 0xEE, a time stamp, flag bits 1 and 15,
    header byte 0xA5 and, unless the test sets one, a period on a command that ignores it."""

    def __init__(self, code, content=None, count=0, period=(1, 5000), flags=0x8002, bad_crc=False):
        self.code = code
        self.content = content  # bytes with the data flag, or None
        self.count = count
        self.period = period  # whole seconds, ten-thousandths
        self.flags = flags | (DATA_FLAG if content is not None else 0)
        self.bad_crc = bad_crc
        self.first = b"\x01\x02\x03\x04"
        self.second = b"\x0a\x0b\x0c\x0d"
        self.header_byte = 0xA5

    def length(self):
        return len(self.content) if self.content is not None else self.count

    def header(self):
        header = bytearray(b"\xee" * HEADER_SIZE)
        header[0:4] = self.first
        header[4:8] = self.second
        header[8] = self.header_byte
        struct.pack_into("<HH", header, 10, self.flags, self.code)
        header[14:17] = self.length().to_bytes(3, "little")
        struct.pack_into("<HH", header, 18, *self.period)
        struct.pack_into("<II", header, 24, 0x5EED5EED, 123456789)
        return bytes(header)

    def bytes(self):
        frame = self.header()
        if self.content is not None and self.content:
            crc = zlib.crc32(self.content) ^ (0x5A5A5A5A if self.bad_crc else 0)
            frame += self.content + struct.pack("<I", crc)
        return frame


class Response:
    def __init__(self, header, payload, sent_at, received_at):
        self.header = header
        self.payload = payload
        self.sent_at = sent_at
        self.received_at = received_at
        self.content = payload[:-4]
        self.items = []

    def code(self):
        return struct.unpack_from("<H", self.header, 12)[0]

    def stamp(self):
        seconds, nanoseconds = struct.unpack_from("<II", self.header, 24)
        return seconds + nanoseconds / 1e9


def item_stamp(content, offset):
    seconds, nanoseconds = struct.unpack_from("<II", content, offset)
    return seconds + nanoseconds / 1e9


class Link:
    """One connection from the analyzer."""

    def __init__(self, connection, accepted_at):
        self.connection = connection
        self.accepted_at = accepted_at

    def send(self, request, pieces=None, pause=0.05):
        """Sends a request, or several as one write (a list), optionally in pieces of these sizes."""
        data = b"".join(r.bytes() for r in request) if isinstance(request, list) else request.bytes()
        sent_at = time.time()
        if not pieces:
            self.connection.sendall(data)
        else:
            offset = 0
            for size in pieces:
                self.connection.sendall(data[offset:offset + size])
                offset += size
                time.sleep(pause)
            self.connection.sendall(data[offset:])
        return sent_at

    def _read_exactly(self, size, deadline):
        data = b""
        while len(data) < size:
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not select.select([self.connection], [], [], remaining)[0]:
                raise AssertionError("timed out reading %d of %d bytes" % (len(data), size))
            chunk = self.connection.recv(size - len(data))
            if not chunk:
                raise AssertionError("the analyzer closed the link after %d of %d bytes" % (len(data), size))
            data += chunk
        return data

    def read(self, sent_at, timeout=10):
        """Reads exactly one response: 32 bytes, then the length it announces."""
        deadline = time.monotonic() + timeout
        header = self._read_exactly(HEADER_SIZE, deadline)
        length = int.from_bytes(header[14:17], "little")
        payload = self._read_exactly(length, deadline)
        return Response(header, payload, sent_at, time.time())

    def ask(self, request, items, pieces=None, timeout=10):
        """Sends the request and checks its response byte by byte; items lists what the response holds:
        ("text", str), ("bytes", bytes), ("samples", n) or ("measurement", None)."""
        sent_at = self.send(request, pieces)
        response = self.read(sent_at, timeout)
        check(request, response, items)
        return response

    def nothing_arrives(self, seconds):
        return not select.select([self.connection], [], [], seconds)[0]

    def closed_by_peer(self, timeout):
        if not select.select([self.connection], [], [], timeout)[0]:
            return False
        try:
            return self.connection.recv(1) == b""
        except ConnectionResetError:
            return True

    def close(self):
        self.connection.close()


def check(request, response, items):
    """The rules of every response, then the items it holds."""
    header, sent = response.header, request.header()
    assert header[0:4] == sent[4:8] and header[4:8] == sent[0:4], "addresses not exchanged: %r" % header[0:8]
    assert header[8] == sent[8], "header byte %#x" % header[8]
    flags, code = struct.unpack_from("<HH", header, 10)
    assert flags == request.flags & ~DATA_FLAG, "flags %#x for %#x" % (flags, request.flags)
    assert code == request.code, "code %d for %d" % (code, request.code)
    assert header[9] == 0 and header[17] == 0 and header[22:24] == b"\0\0", "padding %r" % header
    assert header[18:22] == b"\0\0\0\0", "period %r" % header[18:22]
    assert len(response.payload) >= 4, "a response carries at least the CRC"
    assert struct.unpack("<I", response.payload[-4:])[0] == zlib.crc32(response.content), "wrong CRC"
    stamp = response.stamp()
    assert response.sent_at <= stamp <= response.received_at, "header stamp %.6f outside %.6f..%.6f" % (
        stamp, response.sent_at, response.received_at)
    content, offset = response.content, 0
    for kind, value in items:
        assert len(content) >= offset + 8, "item %s missing" % kind
        assert item_stamp(content, offset) <= stamp, "item stamp after the header's"
        body_start = offset + 8
        if kind == "text":
            body = value.encode() + b"\0"
        elif kind == "bytes":
            body = value
        elif kind == "samples":
            body = content[body_start:body_start + 12 * value]
        elif kind == "measurement":
            body = content[body_start:body_start + 8]
        else:
            raise ValueError(kind)
        got = content[body_start:body_start + len(body)]
        assert got == body, "%s item %r, expected %r" % (kind, got, body)
        response.items.append((item_stamp(content, offset), got))
        offset = body_start + len(body)
    assert offset == len(content), "%d bytes after the items" % (len(content) - offset)


class Flood:
    """Sends requests without a payload over and over, as fast as the analyzer takes them, from a thread of
    its own until stop(); sent() counts the requests that left whole. The socket's time-out is set short
    so that the link can be read at the same time from another thread."""

    def __init__(self, link, codes):
        self.connection = link.connection
        self.codes = codes
        self.batch = b"".join(Request(code).bytes() for code in codes)
        self._bytes = 0
        self._stopping = threading.Event()
        self.error = None
        self.connection.settimeout(0.2)
        self._thread = threading.Thread(target=self._send, daemon=True)
        self._thread.start()

    def _send(self):
        pending = b""
        while not self._stopping.is_set():
            pending = pending or self.batch
            try:
                count = self.connection.send(pending)
            except socket.timeout:
                continue
            except OSError as error:
                self.error = error
                return
            pending = pending[count:]
            self._bytes += count

    def sent(self):
        return self._bytes // HEADER_SIZE

    def code(self, index):
        """The code of the index-th request sent."""
        return self.codes[index % len(self.codes)]

    def stop(self):
        self._stopping.set()
        self._thread.join(timeout=10)


class ReplyStream:
    """The responses read from a link as a stream: each whole frame's code and whether its CRC is right,
    and the bytes of a frame not (yet) whole at the end."""

    def __init__(self, connection):
        self.connection = connection
        self.codes = []
        self.bad_crc = 0
        self.closed = False
        self._buffer = bytearray()

    def read(self, timeout):
        """Reads what comes within timeout; False when nothing came (or the analyzer closed the link)."""
        if self.closed or not select.select([self.connection], [], [], timeout)[0]:
            return False
        try:
            chunk = self.connection.recv(1 << 20)
        except (socket.timeout, BlockingIOError):
            return False
        except ConnectionResetError:
            chunk = b""
        if not chunk:
            self.closed = True
            return False
        self._buffer += chunk
        offset = 0
        while len(self._buffer) - offset >= HEADER_SIZE:
            length = int.from_bytes(self._buffer[offset + 14:offset + 17], "little")
            end = offset + HEADER_SIZE + length
            if len(self._buffer) < end:
                break
            payload = bytes(self._buffer[offset + HEADER_SIZE:end])
            self.codes.append(struct.unpack_from("<H", self._buffer, offset + 12)[0])
            if length < 4 or struct.unpack("<I", payload[-4:])[0] != zlib.crc32(payload[:-4]):
                self.bad_crc += 1
            offset = end
        del self._buffer[:offset]
        return True

    def read_until(self, condition, timeout):
        """Reads until condition() holds, the link closes, or timeout passes; returns condition()."""
        deadline = time.monotonic() + timeout
        while not condition() and not self.closed and time.monotonic() < deadline:
            self.read(min(0.5, max(0.0, deadline - time.monotonic())))
        return condition()

    def left_over(self):
        return len(self._buffer)


class TestServer:
    """A listener on 127.0.0.1 at a port of its own (or the one given)."""

    def __init__(self, port=0, listen=True):
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.socket.bind(("127.0.0.1", port))
        self.port = self.socket.getsockname()[1]
        self.links = []
        if listen:
            self.listen()

    def listen(self):
        self.socket.listen(8)
        self.listening_at = time.monotonic()

    def accept(self, timeout):
        """The next link, or None when no connection came within timeout."""
        if not select.select([self.socket], [], [], timeout)[0]:
            return None
        connection, _ = self.socket.accept()
        link = Link(connection, time.monotonic())
        self.links.append(link)
        return link

    def close(self):
        for link in self.links:
            link.close()
        self.socket.close()


def text(value):
    return [("text", value)]


def link_configuration(port, attempts="1", wait="0", base=None):
    """The configuration of an analyzer that enters the test state about a second after its start and
    connects to 127.0.0.1 at port; the port key is left out for None."""
    import harness

    configuration = base if base is not None else harness.Configuration()
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "true")
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartDelay", "1000")
    configuration.set("TEST_INTERFACE_INFO", "StartInTestMode", "true")
    configuration.set("TEST_INTERFACE_INFO", "ConnectionRetryCount", attempts)
    configuration.set("TEST_INTERFACE_INFO", "ConnectionRetryWaitPeriod", wait)
    configuration.set("TEST_INTERFACE_INFO", "EthernetInterfaceName", "lo")
    if port is None:
        section = configuration.section("TEST_INTERFACE_INFO")
        for item in section.findall("INFO_ITEM"):
            if item.get("name") == "TestServerPortNumber":
                section.remove(item)
    else:
        configuration.set("TEST_INTERFACE_INFO", "TestServerPortNumber", str(port))
    return configuration
