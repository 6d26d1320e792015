"""The test server's system commands: a period keeps the link and returns to the test state, no period
closes it for good, a reset answers before it closes."""

import time
import unittest

from test_server_link import LinkTestCase
from testserver import Request, TestServer, link_configuration, text


class SystemCommands(LinkTestCase):
    def test_a_period_keeps_the_link_and_returns_to_the_test_state(self):
        link = self.start_linked()
        link.ask(Request(840), text("TEST_STATE"))
        asked = time.monotonic()
        link.ask(Request(820, period=(2, 0)), text("IDLE_STATE"))
        self.analyzer.wait_for_entry("Changing to IDLE_STATE State for - TestInterface", timeout=30, count=2)
        # Outside the test state a command is dropped for good.
        link.send(Request(840))
        back = self.analyzer.wait_for_entry("Changing to TEST_STATE State for - TestInterface", timeout=30, count=2)
        self.assertGreaterEqual(back[1].when - asked, 1.9)
        link.ask(Request(840), text("TEST_STATE"))
        self.assertTrue(link.nothing_arrives(0.5))
        self.assertIsNone(self.server.accept(timeout=0))

    def test_without_a_period_the_link_closes_for_good(self):
        # One analyzer per command, side by side, each with its own server.
        cases = ((820, "IDLE_STATE", "IDLE_STATE"), (830, "RUNNING_STATE", "RUNNING_STATE"),
                 (850, "SHUTDOWN_STATE", "SHUTDOWN_STATE"))
        runs = []
        for code, answer, state in cases:
            server = TestServer()
            self.addCleanup(server.close)
            analyzer = self.start(link_configuration(server.port), board=self.new_board())
            runs.append((code, answer, state, server, analyzer))
        for code, answer, state, server, analyzer in runs:
            link = server.accept(timeout=60)
            self.assertIsNotNone(link)
            link.ask(Request(code, period=(0, 0)), text(answer))
            self.assertTrue(link.closed_by_peer(timeout=30), "%d left the link open" % code)
            analyzer.wait_for_entry("Changing to %s State for - TestInterface" % state, timeout=30)
        closed = time.monotonic()
        for code, _, _, server, _ in runs:
            self.assertIsNone(server.accept(timeout=max(0, closed + 10 - time.monotonic())), "%d reconnected" % code)

    def test_a_reset_answers_then_closes_then_resets(self):
        link = self.start_linked()
        answer = link.ask(Request(860), text("RESETTING_SYSTEM_STATE"))
        self.assertTrue(link.closed_by_peer(timeout=30))
        # Sent once the link is closed; SystemControl carries it out when its start-up pauses are over.
        reset = self.analyzer.wait_for_entry("Sending Command - RESET_SYSTEM", timeout=30)[0]
        self.assertGreater(reset.stamp, answer.stamp())



if __name__ == "__main__":
    unittest.main()
