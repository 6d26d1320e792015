"""The test link's life: a link that drops is replaced, a server that starts late is found, connections
that come and go leave nothing behind, and a server that cannot be reached is not tried in a tight loop."""

import os
import time
import unittest

import harness
from test_server_link import LinkTestCase
from testserver import Request, TestServer, link_configuration, text

EXIT_TEXT = "ReceiverThread::Exit() Ethernet Receiver Thread Exiting"


def shipped_retry_settings(port):
    shipped = harness.Configuration()
    return link_configuration(port, shipped.get("TEST_INTERFACE_INFO", "ConnectionRetryCount"),
                              shipped.get("TEST_INTERFACE_INFO", "ConnectionRetryWaitPeriod"))


class LinkLife(LinkTestCase):
    def test_a_closed_link_is_replaced_and_read_after_the_wait(self):
        wait = float(harness.Configuration().get("TEST_INTERFACE_INFO", "ConnectionRetryWaitPeriod"))
        self.server = TestServer()
        self.addCleanup(self.server.close)
        self.start(shipped_retry_settings(self.server.port))
        link = self.server.accept(timeout=60)
        self.assertIsNotNone(link)
        link.ask(Request(840), text("TEST_STATE"), timeout=30)
        for _ in range(2):
            # The new connection comes after the close; the accept that sees it may come later still on a
            # loaded machine, so the receiver's wait is timed from the close.
            closed = time.monotonic()
            link.close()
            link = self.server.accept(timeout=30)
            self.assertIsNotNone(link, "no new connection")
            reconnect = link.accepted_at - closed
            self.assertLess(reconnect, 2.0)
            # The receiver waits out the pause after its connect before it reads.
            response = link.ask(Request(840), text("TEST_STATE"), timeout=30)
            first_reply = time.monotonic() - closed
            print("close to next accept %.3f s, close to first reply %.3f s" % (reconnect, first_reply))
            self.assertGreaterEqual(first_reply, wait)
            self.assertIsNotNone(response)

    def test_a_server_that_starts_listening_late_is_found(self):
        wait = float(harness.Configuration().get("TEST_INTERFACE_INFO", "ConnectionRetryWaitPeriod"))
        self.server = TestServer(listen=False)
        self.addCleanup(self.server.close)
        analyzer = self.start(shipped_retry_settings(self.server.port))
        analyzer.wait_for_entry("TCPSocket::ConnectToServer  Unable to connect to server", timeout=60, count=2)
        self.server.listen()
        link = self.server.accept(timeout=60)
        self.assertIsNotNone(link)
        self.assertLess(link.accepted_at - self.server.listening_at, wait + 2)
        link.ask(Request(840), text("TEST_STATE"), timeout=30)

    def test_links_that_come_and_go_leave_no_descriptor_or_thread_behind(self):
        link = self.start_linked()
        pid = self.analyzer.process.pid

        def counts():
            return (len(os.listdir("/proc/%d/fd" % pid)), len(os.listdir("/proc/%d/task" % pid)))

        # No GUI listens: the GUI link's ten attempts, about 10 s after the start, are the only failed
        # connects here, and its socket and stop descriptor stay until the next reset. Counted once they
        # are over: while they go on, its descriptors come and go.
        failed_connect = "TCPSocket::ConnectToServer  Unable to connect to server"
        self.analyzer.wait_for_entry(failed_connect, timeout=60, count=10)
        link.ask(Request(840), text("TEST_STATE"))
        before = counts()
        for _ in range(20):
            link.close()
            link = self.server.accept(timeout=30)
            self.assertIsNotNone(link)
            link.ask(Request(840), text("TEST_STATE"))
        # A descriptor the analyzer holds for a moment (a file it reads or writes now and then) may be
        # open at either count; what twenty links leave behind would be twenty.
        def grown():
            now = counts()
            return now[0] > before[0] or now[1] > before[1]

        deadline = time.monotonic() + 10
        while grown() and time.monotonic() < deadline:
            time.sleep(0.05)
        after = counts()
        self.assertLessEqual(after[0], before[0], "descriptors before and after: %s, %s" % (before, after))
        self.assertLessEqual(after[1], before[1], "threads before and after: %s, %s" % (before, after))

    def test_a_server_that_cannot_be_reached_is_tried_at_most_once_a_second(self):
        server = TestServer()
        self.addCleanup(server.close)
        analyzer = self.start(link_configuration(server.port, attempts="0"))
        # Without attempts each receiver ends at once; the fourth cannot have started before 3 s.
        entered = analyzer.wait_for_entry("Changing to TEST_STATE State for - TestInterface", timeout=60)[0]
        exits = analyzer.wait_for_entry(EXIT_TEXT, timeout=60, count=4)
        self.assertGreaterEqual(exits[3].stamp - entered.stamp, 3.0)
        self.assertIsNone(server.accept(timeout=0))

if __name__ == "__main__":
    unittest.main()
