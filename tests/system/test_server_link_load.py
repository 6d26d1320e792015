"""The test link against servers that flood, stop reading or wait on a resolver that never answers: the
analyzer's memory stays flat, every frame it sends is whole, and TERM ends it in seconds with nothing left
exported."""

import os
import select
import signal
import socket
import subprocess
import time
import unittest

import harness
from test_server_link import LinkTestCase
from testserver import Flood, ReplyStream, Request, TestServer, link_configuration, text

# Answered by TestInterface itself, each with its own code, so the order of the replies shows.
PATTERN_CODES = list(range(44100, 44600))
SEND_FAILED = "CommandResponse::SendResponse  Unable to send information to Server"
SENT = "CommandResponse::SendResponse  Sent information to Server"
MIB = 1024


def rss_kb(pid):
    with open("/proc/%d/status" % pid, encoding="ascii") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


def configuration(port):
    """The link of link_configuration; the measurement cycle that the automatic start sets off on the way
    to the test state has short steps, so that a TERM never waits on a long one."""
    return link_configuration(port, base=harness.Configuration().scale_step_durations(0.01))


def growth_allowed_kb(pid):
    """8 MiB over the idle figure; more where a sanitizer's shadow memory and allocator caches, or an
    emulator's translated code, grow with the first traffic (they level off)."""
    with open("/proc/%d/maps" % pid, encoding="ascii", errors="replace") as maps:
        mapped = maps.read()
    instrumented = "libasan" in mapped or "libtsan" in mapped
    return 32 * MIB if instrumented or os.environ.get("TARGET_EMULATOR") else 8 * MIB


def short_link_times_command():
    """The analyzer whose test link gives up a send, and lingers on close, after 1 s instead of 10 s."""
    return harness.test_build_command("ANALYZER_SHORT_LINK_TIMES")


class Load(LinkTestCase):
    def start_flooded(self, command=None, buffers=64 * 1024, board=None):
        """A link in the test state, ready to be flooded; small socket buffers on the server's side keep what
        the kernel holds, and what is left to read at the end, small."""
        self.server = TestServer()
        self.addCleanup(self.server.close)
        # Set on the listener, so that the connection starts with them.
        for option in (socket.SO_SNDBUF, socket.SO_RCVBUF):
            self.server.socket.setsockopt(socket.SOL_SOCKET, option, buffers)
        # Under AddressSanitizer freed memory is held back for a while, and would count as grown.
        environment = {"ASAN_OPTIONS": harness.base_environment()["ASAN_OPTIONS"] + ":quarantine_size_mb=1"}
        self.analyzer = self.start(configuration(self.server.port), command=command, board=board,
                                   environment=environment)
        link = self.server.accept(timeout=60)
        self.assertIsNotNone(link, "the analyzer never connected")
        self.analyzer.wait_for_entry("Changing to TEST_STATE State for - TestInterface", timeout=60)
        link.ask(Request(840), text("TEST_STATE"))
        return link

    def term(self, analyzer):
        sent = time.monotonic()
        analyzer.signal(signal.SIGTERM)
        code = analyzer.wait_exit(timeout=30)
        print("TERM to exit %d: %.2f s" % (code, time.monotonic() - sent), flush=True)
        self.assertEqual(0, code)
        self.assertEqual([], analyzer.board.exported())

    def test_a_flood_leaves_memory_flat_and_every_request_is_answered_in_order(self):
        link = self.start_flooded()
        pid = self.analyzer.process.pid
        idle = rss_kb(pid)
        flood = Flood(link, PATTERN_CODES)
        self.addCleanup(flood.stop)
        replies = ReplyStream(link.connection)
        peak = idle
        # Two seconds without reading, then two reading while the flood goes on.
        for reading in (False, True):
            end = time.monotonic() + 2
            while time.monotonic() < end:
                if reading:
                    replies.read(0.05)
                else:
                    time.sleep(0.05)
                peak = max(peak, rss_kb(pid))
        flood.stop()
        self.assertIsNone(flood.error)
        sent = flood.sent()
        self.assertTrue(replies.read_until(lambda: len(replies.codes) >= sent, timeout=60),
                        "%d replies to %d requests" % (len(replies.codes), sent))
        print("\n%d requests, all answered; RSS idle %d kB, peak %+d kB" % (sent, idle, peak - idle), flush=True)
        self.assertEqual([flood.code(i) for i in range(sent)], replies.codes)
        self.assertEqual(0, replies.bad_crc)
        self.assertLess(peak - idle, growth_allowed_kb(pid))
        self.term(self.analyzer)

    def test_a_server_that_stops_reading_past_the_send_time_out_reads_only_whole_frames(self):
        # Small buffers on both ends: a few hundred replies fill them, however slowly they come.
        harness.small_socket_buffers()
        link = self.start_flooded(command=short_link_times_command(), buffers=4096)
        flood = Flood(link, PATTERN_CODES)
        self.addCleanup(flood.stop)
        self.analyzer.wait_for_entry(SEND_FAILED, timeout=60)
        flood.stop()
        sent = flood.sent()
        # A reply cut by the send time-out ends the link; one the time-out stopped before its first byte
        # is dropped (logged) and the link goes on. Either way what arrives is whole frames.
        replies = ReplyStream(link.connection)
        self.assertTrue(replies.read_until(
            lambda: len(replies.codes) >= sent - self.analyzer.entries().count(SEND_FAILED), timeout=120)
            or replies.closed, "%d replies to %d requests, the link still open" % (len(replies.codes), sent))
        print("\n%d requests, %d whole replies, %d failed sends, then %s" % (
            sent, len(replies.codes), self.analyzer.entries().count(SEND_FAILED),
            "%d bytes and the close" % replies.left_over() if replies.closed else "the link goes on"), flush=True)
        self.assertEqual(0, replies.bad_crc)
        requests = (flood.code(i) for i in range(sent))
        self.assertTrue(all(code in requests for code in replies.codes), "replies out of the requests' order")
        if replies.closed:
            self.assertLess(replies.left_over(), 80)
            link = self.server.accept(timeout=30)
            self.assertIsNotNone(link, "no new link")
        else:
            self.assertEqual(0, replies.left_over())
        link.ask(Request(840), text("TEST_STATE"))

    def test_term_with_a_server_that_does_not_read(self):
        def stops_reading_after_its_requests(link):
            # Every request read and answered, the last answers left in the analyzer's send queue: its
            # close would wait for them.
            serial = b"S" * 4000
            answered = self.analyzer.entries().count(SENT)
            while not harness.stays_unsent(self.server.port):
                link.send(Request(30200, serial))
                answered += 1
                self.analyzer.wait_for_entry(SENT, timeout=30, count=answered)

        def in_a_send():
            # The kernel parks a send that waits for room in a socket in wait_woken (as it does a receive
            # with nothing to read, which this flood never leaves the receiver waiting for).
            tasks = "/proc/%d/task" % self.analyzer.process.pid
            waiting = []
            for task in os.listdir(tasks):
                try:
                    with open("%s/%s/wchan" % (tasks, task), encoding="ascii") as wchan:
                        waiting.append(wchan.read())
                except OSError:
                    pass
            return "wait_woken" in waiting

        def blocked_in_a_send():
            # ... and stays there: no room comes (the send buffer has stopped growing).
            unsent = harness.unsent_bytes(self.server.port)
            if not unsent or not in_a_send():
                return False
            time.sleep(0.5)
            return in_a_send() and harness.unsent_bytes(self.server.port) == unsent

        def floods_and_never_reads(link):
            # Replies pile up until one waits in its send call, holding the interface's link lock.
            flood = Flood(link, PATTERN_CODES)
            self.addCleanup(flood.stop)
            self.analyzer.wait_for(lambda lines: blocked_in_a_send(), timeout=60, what="a reply blocked in its send")

        # Small buffers on both ends: a few replies fill them, however slowly they come.
        harness.small_socket_buffers()
        for server in (stops_reading_after_its_requests, floods_and_never_reads):
            with self.subTest(server.__name__):
                server(self.start_flooded(buffers=4096, board=self.new_board()))
                self.term(self.analyzer)

    def test_term_while_a_lookup_waits_for_a_resolver_that_never_answers(self):
        if subprocess.run(["unshare", "-m", "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode:
            raise unittest.SkipTest("no mount namespace allowed")
        # The analyzer sees a hosts file without the server's address and a resolver here, which never
        # answers: the first lookup that is not in the file waits on it.
        self.board.write("/resolver/hosts", "127.0.0.1 localhost\n")
        self.board.write("/resolver/resolv.conf", "nameserver 127.0.0.1\noptions timeout:30 attempts:1\n")
        resolver = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.addCleanup(resolver.close)
        try:
            resolver.bind(("127.0.0.1", 53))
        except OSError as error:
            raise unittest.SkipTest("no resolver port here (%s)" % error)
        command = ["unshare", "-m", "sh", "-c",
                   'mount --bind "$0/hosts" /etc/hosts && mount --bind "$0/resolv.conf" /etc/resolv.conf && exec "$@"',
                   self.board.path("/resolver")] + harness.analyzer_command()
        unreachable = configuration(1200).set("TEST_INTERFACE_INFO", "TestServerIPAddress", "127.0.0.2")
        analyzer = self.start(unreachable, command=command)
        self.assertTrue(select.select([resolver], [], [], 60)[0], "no lookup reached the resolver")
        self.term(analyzer)


if __name__ == "__main__":
    unittest.main()
