"""The GUI link against a fake GUI: the analyzer connects to 127.0.0.1:3111 a pause after each start,
sends every status text, each result while running and the engine's -1/-2, and takes the GUI's start,
stop, prime and reset. Each module runs in a network namespace of its own, so the fixed port is ours."""

import calendar
import glob
import os
import signal
import time
import unittest

import harness
from fakegui import FakeGui, pairs
from test_measurement import rows, short_cycle_configuration

STATUS_SUFFIX = ";SoftwareVersion~" + harness.VERSION
UI_IDLE = "Changing to IDLE_STATE State for - UserInterfaceDataControl"
WRITE_FAILED = "TCPSocket::SendCommand Error in sending header information"


def gui_configuration():
    configuration = short_cycle_configuration()
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false")
    configuration.set("MEASUREMENT_ENGINE_INFO", "ColorimeterCellConstant", "1.714818182")
    return configuration


def statuses(texts):
    return [text[len("InstrumentStatus~"):-len(STATUS_SUFFIX)] for text in texts
            if text.startswith("InstrumentStatus~") and text.endswith(STATUS_SUFFIX)]


def above(figures, base):
    """Whether a (threads, descriptors) figure has more of either than base."""
    return any(figure > limit for figure, limit in zip(figures, base))


def counts(pid):
    return len(os.listdir("/proc/%d/task" % pid)), len(os.listdir("/proc/%d/fd" % pid))


class GuiLink(harness.AnalyzerTestCase):
    def start_with_gui(self, configuration=None, **gui_options):
        gui = FakeGui(**gui_options)
        self.addCleanup(gui.close)
        analyzer = self.start(configuration if configuration is not None else gui_configuration(),
                              environment=harness.SHORT_PAUSES)
        link = gui.connection(0, timeout=60)
        analyzer.wait_for_entry(UI_IDLE, timeout=60)
        return gui, analyzer, link

    def data_rows(self, suffix):
        found = glob.glob(os.path.join(self.board.path("/mnt/data"), "*_" + suffix))
        return rows(found[0]) if found else []

    def test_a_start_from_the_gui_gives_the_known_result_and_stop_ends_the_cycle(self):
        gui, analyzer, link = self.start_with_gui()
        connected = link.accepted_at - analyzer.started
        sent = link.send("2")
        at, start = link.wait_for_text("CMD~-2", timeout=30)
        print("\n'2' -> CMD~-2: %.3f s; connected %.1f s after the start" % (at - sent, connected))
        # Neither a second start nor a prime is passed on while running.
        link.send("2")
        link.send("4")
        at, result = link.wait_for(
            lambda texts: next(((t, i) for i, (t, text) in enumerate(texts) if text.startswith("ChlorineValue~")),
                               None), timeout=120, what="the result")
        # Between cycles: the stop comes right after the result.
        sent = link.send("1", pause=0)
        at, stopped = link.wait_for_text("CMD~-1", timeout=30, after=result)
        between = at - sent

        texts = link.all_texts()
        cycle = texts[start + 1:result]
        status_file = [row[2] for row in self.data_rows("status.csv")]
        self.assertEqual(22, len(cycle), cycle)
        self.assertEqual(["InstrumentStatus~" + text + STATUS_SUFFIX for text in status_file[:22]], cycle)
        row = self.data_rows("measurement.csv")[0]
        date = time.strftime("@%A %B %d,%I:%M:%S %p\n", time.gmtime(int(row[8])))
        date = date[:-3] + date[-3:].lower()
        self.assertEqual("ChlorineValue~0.52;DateValue~" + date, texts[result])
        self.assertEqual([("ChlorineValue", "0.52"), ("DateValue", date)], pairs(texts[result]))
        self.assertEqual(1, texts.count("CMD~-2"))
        self.assertEqual(1, analyzer.entries().count("Sending Command - MOVE_TO_RUNNING"))
        self.assertNotIn("Sending Command - PRIME_SYSTEM", analyzer.entries())

        # During a cycle: the stop aborts it first.
        link.send("2")
        _, start = link.wait_for_text("CMD~-2", timeout=30, after=stopped)
        link.wait_for(lambda texts: len(texts) > start + 3, timeout=60, what="a cycle under way")
        sent = link.send("1", pause=0)
        at, stopped = link.wait_for_text("CMD~-1", timeout=30, after=start)
        print("'1' -> CMD~-1: %.3f s during a cycle, %.3f s between cycles" % (at - sent, between))
        texts = link.all_texts()
        self.assertIn("Aborted Measurement Cycle", statuses(texts[start:stopped]))
        per_cycle = texts[texts.index("CMD~-2") + 1:result + 1]
        print("per cycle: %d texts, %d bytes" % (len(per_cycle), sum(len(text) + 1 for text in per_cycle)))

    def test_prime_while_idle_runs_the_pump_and_other_codes_print_their_lines(self):
        _, analyzer, link = self.start_with_gui()
        analyzer.wait_for_entry("Changing to IDLE_STATE State for - MeasurementEngine", timeout=60)
        link.send("8")
        link.send("7~abc~def")
        link.send("1")
        link.send("4")
        analyzer.wait_for_entry("Sending Command - PRIME_SYSTEM", timeout=30)
        self.board.wait_for_journal(lambda events: [e for e in events if e.startswith("pump running")], timeout=60,
                                    what="the pump in the journal")
        output = [line for line in analyzer.program_output().splitlines()]
        self.assertEqual(["We should check to see if the application is OKAY", "First Part 7", "Second Part abc"],
                         output)
        # A stop while idle is not passed on: the start's own idle command is the only one.
        self.assertEqual(1, analyzer.entries().count("Sending Command - MOVE_TO_IDLE"))

    def test_reset_from_the_gui_closes_the_link_and_the_rebuilt_system_connects_again(self):
        gui, analyzer, link = self.start_with_gui()
        pid = analyzer.process.pid
        base = None
        figures = []
        for reset in range(10):
            analyzer.wait_for_entry(UI_IDLE, timeout=60, count=reset + 1)
            current = counts(pid)
            if base is None:
                base = current
            # The first figure may still hold a thread that ends by itself (a host lookup's helper).
            deadline = time.monotonic() + 10
            while above(current, base) and time.monotonic() < deadline:
                time.sleep(0.1)
                current = counts(pid)
            figures.append(current)
            sent = link.send("3", pause=0)
            closed = link.wait_closed(timeout=30)
            self.assertIsNotNone(closed, "the link stays open after reset %d" % reset)
            link = gui.connection(reset + 1, timeout=60)
            if reset == 0:
                print("\n'3' -> close %.3f s, -> new connection %.1f s" % (closed - sent, link.accepted_at - sent))
        analyzer.wait_for_entry(UI_IDLE, timeout=60, count=11)
        print("threads and descriptors over ten resets: %s" % figures)
        self.assertEqual([], [figure for figure in figures if above(figure, base)], figures)
        self.assertTrue(analyzer.alive())

    def test_term_with_a_gui_that_has_stopped_reading(self):
        _, analyzer, link = self.start_with_gui(receive_buffer=2048, reading=False)
        link.send("2")

        # The cycle's texts fill the GUI's small buffer: the analyzer's own send queue stays non-empty.
        analyzer.wait_for(lambda lines: harness.stays_unsent(3111), timeout=120, what="texts left unsent for a second")
        sent = time.monotonic()
        analyzer.signal(signal.SIGTERM)
        code = analyzer.wait_exit(timeout=30)
        print("\nTERM to exit %d: %.2f s" % (code, time.monotonic() - sent))
        self.assertEqual(0, code)
        self.assertEqual([], self.board.exported())

    def test_a_gui_that_closes_mid_run_fails_later_writes_and_measuring_goes_on(self):
        _, analyzer, link = self.start_with_gui()
        link.send("2")
        link.wait_for(lambda texts: len(texts) > 5, timeout=60, what="a cycle under way")
        link.close()
        closed = time.time()
        analyzer.wait_for_entry(WRITE_FAILED, timeout=60)
        analyzer.wait_for(lambda lines: [row for row in self.data_rows("measurement.csv") if int(row[8]) >= closed],
                          timeout=120, what="a result after the GUI closed")
        self.assertTrue(analyzer.alive())


if __name__ == "__main__":
    unittest.main()
