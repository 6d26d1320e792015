"""The test link against a fake test server: the commands TestInterface answers itself, the hardware
requests relayed through the real engine, and a timed measurement, each response checked byte by byte.

Each analyzer's server listens at a port of its own, written into the configuration.
"""

import os
import struct
import unittest

import harness
import test_measurement
from testserver import Request, TestServer, check, link_configuration, text

INVALID = "TestInterface::ProcessTestCommand Invalid Test Command Value"
# The engine answers its first idle command after 10 s and pauses 1 s after each PWM request.
ENGINE_TIMEOUT = 60


class LinkTestCase(harness.AnalyzerTestCase):
    def start_linked(self, attempts="1", wait="0", configuration=None):
        self.server = TestServer()
        self.addCleanup(self.server.close)
        self.analyzer = self.start(link_configuration(self.server.port, attempts, wait, configuration))
        link = self.server.accept(timeout=60)
        self.assertIsNotNone(link, "the analyzer never connected")
        return link


class Commands(LinkTestCase):
    def test_enters_the_test_state_after_a_second_and_answers_byte_exact(self):
        link = self.start_linked()
        entered = self.analyzer.wait_for_entry("Changing to TEST_STATE State for - TestInterface", timeout=60)[0]
        self.assertGreaterEqual(entered.when - self.analyzer.started, 0.9)

        link.ask(Request(840), text("TEST_STATE"))
        link.ask(Request(30100), text("CL2-Analyzer"))
        link.ask(Request(30200, b"VA-0001"), text("VA-0001"))
        link.ask(Request(30200), text("VA-0001"))
        link.ask(Request(30300, flags=0x8006), [("bytes", bytes(6))])
        link.ask(Request(30300), text("00:00:00:00:00:00"))
        pattern = link.ask(Request(44100), [("samples", 3)])
        values = [struct.unpack_from("<i", pattern.items[0][1], 12 * i + 8)[0] for i in range(3)]
        self.assertEqual([0x12345678, 0x33445566, 0x11997788], values)
        empty = link.ask(Request(800), [])
        self.assertEqual(4, len(empty.payload))

        # However the frames arrive: a header in three writes and its payload split, two in one write,
        # a wrong CRC (used as it is).
        link.ask(Request(30200, b"VA-0002"), text("VA-0002"), pieces=[10, 11, 11, 3])
        sent_at = link.send([Request(840), Request(30100)])
        for request, value in ((Request(840), "TEST_STATE"), (Request(30100), "CL2-Analyzer")):
            response = link.read(sent_at)
            check(request, response, text(value))
        link.ask(Request(30200, b"VA-0003", bad_crc=True), text("VA-0003"))

        # No frame for these; the invalid code gets its text. The next answer is the 840's.
        for code in (9999, 11000, 20100, 30400, 40150, 50200):
            link.send(Request(code))
            link.ask(Request(840), text("TEST_STATE"))
        self.analyzer.wait_for_entry(INVALID, timeout=10)
        self.assertEqual(1, self.analyzer.entries().count(INVALID))
        self.assertTrue(link.nothing_arrives(0.5))

    def test_hardware_requests_are_answered_by_the_engine(self):
        link = self.start_linked()
        # PD25 is wired to nothing (PD16-PD21 belong to the lamp, which holds them).
        link.ask(Request(13121), text("Write flag is not set!"), timeout=ENGINE_TIMEOUT)
        link.ask(Request(13121, b"1"), text("1"), timeout=ENGINE_TIMEOUT)
        self.assertIn("gpio PD25 value 1", self.board.journal())
        exported = [event for event in self.board.journal() if event.startswith("gpio export")]
        link.ask(Request(13200, b"1"), text(""), timeout=ENGINE_TIMEOUT)
        self.assertEqual(exported, [event for event in self.board.journal() if event.startswith("gpio export")])
        link.ask(Request(12200), [("bytes", b"3")], timeout=ENGINE_TIMEOUT)
        link.ask(Request(13302, b"25"), text("25"), timeout=ENGINE_TIMEOUT)

        paced = link.ask(Request(10000, count=3, period=(0, 2500)), [("samples", 3)], timeout=ENGINE_TIMEOUT)
        samples = [struct.unpack_from("<IIi", paced.items[0][1], 12 * i) for i in range(3)]
        self.assertEqual([0, 0, 0], [value for _, _, value in samples])
        times = [seconds + nanoseconds / 1e9 for seconds, nanoseconds, _ in samples]
        self.assertGreaterEqual(min(b - a for a, b in zip(times, times[1:])), 0.24)
        link.ask(Request(10000, count=300, period=(0, 0)), [("samples", 255)], timeout=ENGINE_TIMEOUT)


class TimedMeasurement(LinkTestCase):
    def measurement_lines(self):
        """The header and first row of the day's measurement file, once it has a row."""
        folder = self.board.path("/mnt/data")
        found = [name for name in os.listdir(folder) if name.endswith("_measurement.csv")] if os.path.isdir(folder) else []
        if len(found) != 1:
            return None
        with open(os.path.join(folder, found[0]), encoding="utf-8", newline="") as data:
            lines = data.read().split("\r\n")
        return lines if len(lines) >= 3 else None

    def test_one_measurement_item_matches_the_data_file(self):
        link = self.start_linked(configuration=test_measurement.short_cycle_configuration())
        response = link.ask(Request(62100, count=1, period=(0, 0)), [("measurement", None)], timeout=180)
        seconds, nanoseconds, chlorine = struct.unpack_from("<IId", response.content, 0)
        # The logging thread writes the row on its own time.
        self.analyzer.wait_for(lambda lines: self.measurement_lines(), timeout=60, what="the measurement row")
        lines = self.measurement_lines()
        header = lines[0].split(",")
        row = dict(zip(header, lines[1].split(",")))
        self.assertEqual((int(row["Seconds"]), int(row["Nano Seconds"])), (seconds, nanoseconds))
        self.assertEqual("%f" % chlorine, row["Chlorine"])


if __name__ == "__main__":
    unittest.main()
