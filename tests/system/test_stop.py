"""SIGTERM, SIGINT and SIGHUP: an orderly teardown that leaves every output off and released, then exit 0,
within seconds whatever the cycle is waiting for; a second signal, or a teardown over 10 s, ends the program
at once with every PWM channel off. A reset ends the cycle as quickly."""

import os
import signal
import time
import unittest

import harness
import test_measurement
from fakegui import FakeGui
from testserver import Request, TestServer, link_configuration

# The reset's two pauses of 1 s, and the 3 s that a teardown may take besides.
TEARDOWN_BOUND = 5.0
LAMP_LINES = ["pioD%d" % pin for pin in range(16, 22)]

def priming_configuration(revolutions):
    configuration = harness.Configuration()
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "true")
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartDelay", "1000")
    configuration.set("MEASUREMENT_ENGINE_INFO", "PrimeCycleCount", str(revolutions))
    configuration.set("MEASUREMENT_ENGINE_INFO", "FindHomeSpeed", "360.0")
    return configuration


def state(event, states):
    """The one of states that the journal event shows ("pump running 360.000 deg/s at 0.000 deg"), or None."""
    for name in states:
        if event == name or event.startswith(name + " "):
            return name
    return None


def last_of(events, *states):
    """The last of the given states in the journal, or None."""
    found = [state(event, states) for event in events if state(event, states)]
    return found[-1] if found else None


def priming(events):
    return any(state(event, ("pump running",)) for event in events)


def long_step_configuration():
    """Short steps, but the shipped flush of 30 s with the valve open, the stir bar and the LED on and the
    detector read."""
    return test_measurement.short_cycle_configuration().set_step("SampleFlushDelivery", "Duration", "30000")


def led_adjustment_configuration():
    """Short steps, but the shipped LED adjustment: trials of 500 ms settling and 2 s reading, 0.5 % apart.
    A dead detector reads nothing, so the trials would go on from 50 % to 100 %: about four minutes."""
    return test_measurement.short_cycle_configuration().set_step("LEDAdjustment", "Duration", "2000")


def group_is_gone(pgid):
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return True
    return False


class Teardown(harness.AnalyzerTestCase):
    def stop_with(self, analyzer, number, bound=10.0):
        sent = time.monotonic()
        analyzer.signal(number)
        code = analyzer.wait_exit(timeout=30)
        took = time.monotonic() - sent
        print("\n%s to exit: %.2f s" % (signal.Signals(number).name, took), flush=True)
        self.assertLess(took, bound)
        return code

    def assert_everything_off_and_released(self, board=None):
        board = board if board is not None else self.board
        self.assertEqual([], board.exported())
        events = board.journal()
        self.assertIn(last_of(events, "pump running", "pump stopped"), (None, "pump stopped"))
        self.assertIn(last_of(events, "valve open", "valve closed"), (None, "valve closed"))
        self.assertIn(last_of(events, "stirbar running", "stirbar stopped"), (None, "stirbar stopped"))

    def test_term_while_idle(self):
        analyzer = self.start(test_measurement.short_cycle_configuration().set(
            "SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false"))
        analyzer.wait_for_entry("Changing to IDLE_STATE State for - SystemControl", timeout=60)
        # The engine is still in the pause of its first idle command: the teardown cuts it short.
        self.assertEqual(0, self.stop_with(analyzer, signal.SIGTERM))
        self.assert_everything_off_and_released()
        self.assertIn("Main::  SIGTERM received, ending the analyzer", analyzer.entries())
        self.assertIn("Killing Thread for - MeasurementEngine", analyzer.entries())

    def test_term_in_the_pause_after_an_exception_reached_main(self):
        # main waits 15 s after an exception in its wait for the system before it resets the system: TERM
        # cuts that pause short as it cuts the others, and the system's teardown follows.
        analyzer = self.start(test_measurement.short_cycle_configuration().set(
            "SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false"),
            command=harness.test_build_command("ANALYZER_EXCEPTION_WHILE_WAITING"))
        analyzer.wait_for_entry("Main::  System Caught Exception", timeout=60)
        self.assertEqual(0, self.stop_with(analyzer, signal.SIGTERM, bound=TEARDOWN_BOUND))
        self.assert_everything_off_and_released()
        # The signal's reset alone: main's own comes only at the end of the pause.
        self.assertEqual(1, analyzer.entries().count("Resetting the System from - SystemControl"))

    def test_int_while_priming(self):
        analyzer = self.start(priming_configuration(3))
        self.board.wait_for_journal(priming, timeout=60, what="priming")
        self.assertEqual(0, self.stop_with(analyzer, signal.SIGINT, bound=TEARDOWN_BOUND))
        self.assert_everything_off_and_released()
        # Priming is cut short, then nothing starts: no cycle follows the kill.
        self.assertNotIn("Executing Verify Flag (Home Poisition) Step", analyzer.entries())

    def test_hup_in_the_middle_of_a_step(self):
        configuration = test_measurement.short_cycle_configuration()
        for step in configuration.section("MEASUREMENT_ENGINE_INFO").iter("MEASUREMENT_STEP"):
            items = {item.get("name"): item for item in step.findall("INFO_ITEM")}
            if items["Step"].get("value") == "SampleFlushDelivery":
                items["Duration"].set("value", "3000")
        # The automatic start's pauses are not what is tested: short, the cycle starts within seconds.
        analyzer = self.start(configuration, environment=harness.SHORT_PAUSES)
        analyzer.wait_for_entry("Executing Sample Flush & Delivery Step", timeout=180)
        # The step's own valve and stir bar: those of the steps before may still show in the journal.
        self.board.wait_for_journal(
            lambda events: (last_of(events, "valve open", "valve closed") == "valve open" and
                            last_of(events, "stirbar running", "stirbar stopped") == "stirbar running"),
            timeout=10, what="the valve open and the stir bar running")
        self.assertEqual(0, self.stop_with(analyzer, signal.SIGHUP, bound=TEARDOWN_BOUND))
        self.assert_everything_off_and_released()
        self.assertIn("Aborted Measurement Cycle", analyzer.entries())

    def measuring(self, configuration, board=None, knobs=None):
        """An analyzer whose test server asks for a measurement at once: the cycle starts when the engine's
        first pause of 10 s is over."""
        board = board if board is not None else self.board
        if knobs:
            board.write("/simulation/instrument.conf", knobs)
        server = TestServer()
        self.addCleanup(server.close)
        analyzer = self.start(link_configuration(server.port, base=configuration), board=board)
        link = server.accept(timeout=60)
        self.assertIsNotNone(link, "the analyzer never connected")
        link.send(Request(62100, count=1, period=(0, 0)))
        return analyzer

    def assert_abandoned(self, analyzer, board):
        """The cycle ended as a reset between two steps ends it: no result, no row."""
        self.assertIn("Aborted Measurement Cycle", analyzer.entries())
        self.assertNotIn("End of Measurement Cycle", " ".join(analyzer.entries()))
        folder = board.path("/mnt/data")
        rows = [name for name in os.listdir(folder) if name.endswith("_measurement.csv")] if os.path.isdir(folder) else []
        for name in rows:
            self.assertEqual([], test_measurement.rows(os.path.join(folder, name)))

    def test_term_in_a_long_step_and_in_the_led_adjustment_with_a_dead_detector(self):
        # Side by side, each on a board of its own.
        flushing = self.measuring(long_step_configuration())
        adjusting_board = self.new_board()
        adjusting = self.measuring(led_adjustment_configuration(), adjusting_board, "spi_read_fault = error\n")

        flushing.wait_for_entry("Executing Sample Flush & Delivery Step", timeout=120)
        self.board.wait_for_journal(
            lambda events: (last_of(events, "valve open", "valve closed") == "valve open" and
                            last_of(events, "stirbar running", "stirbar stopped") == "stirbar running"),
            timeout=10, what="the valve open and the stir bar running")
        adjusting.wait_for_entry("Executing LED Adjustment Step", timeout=120)
        refused = adjusting_board.journal().count("spi read refused")
        # Into the second trial: the first reads four times a second for 2 s.
        adjusting_board.wait_for_journal(lambda events: events.count("spi read refused") > refused + 8, timeout=30,
                                         what="the second trial")

        for analyzer, board in ((flushing, self.board), (adjusting, adjusting_board)):
            self.assertEqual(0, self.stop_with(analyzer, signal.SIGTERM, bound=TEARDOWN_BOUND))
            self.assert_everything_off_and_released(board)
            self.assertTrue(group_is_gone(analyzer.process.pid), "a process of the analyzer's is left")
            self.assert_abandoned(analyzer, board)

    def test_a_reset_in_a_long_step_has_the_new_system_idle_within_seconds(self):
        gui = FakeGui()
        self.addCleanup(gui.close)
        analyzer = self.start(long_step_configuration().set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false"))
        link = gui.connection(0, timeout=60)
        analyzer.wait_for_entry("Changing to IDLE_STATE State for - MeasurementEngine", timeout=60)
        link.send("2")
        analyzer.wait_for_entry("Executing Sample Flush & Delivery Step", timeout=60)
        self.board.wait_for_journal(
            lambda events: last_of(events, "stirbar running", "stirbar stopped") == "stirbar running",
            timeout=10, what="the stir bar running")

        sent = link.send("3", pause=0)
        # The engine and the GUI link begin every system with a pause of 10 s of their own.
        took = {}
        for name in ("SystemControl", "MessagingControl", "LoggingControl", "DeviceMonitor", "SystemMonitor",
                     "RemoteIndicatorControl", "TestInterface"):
            idle = "Changing to IDLE_STATE State for - " + name
            line = analyzer.wait_for(lambda lines: [l for l in lines if l.entry == idle and l.when > sent], timeout=60,
                                     what="%s idle again" % name)[0]
            took[name] = line.when - sent
        print("\nreset to the new system idle: %.2f s" % max(took.values()), flush=True)
        self.assertLess(max(took.values()), TEARDOWN_BOUND, took)
        # The cycle's lines and channels went with it; the new lamp holds its own.
        self.assertEqual([], [name for name in self.board.exported() if name not in LAMP_LINES])
        events = self.board.journal()
        self.assertEqual("valve closed", last_of(events, "valve open", "valve closed"))
        self.assertEqual("stirbar stopped", last_of(events, "stirbar running", "stirbar stopped"))
        self.assert_abandoned(analyzer, self.board)

    def end_at_once(self, second):
        """TERM while the detector's bus hangs in a step with the valve open and the LED on: nothing can end
        that read, so the teardown does not end by itself. Then the second signal, if any. Returns the exit
        code and the seconds from the first signal to the exit."""
        analyzer = self.measuring(
            test_measurement.short_cycle_configuration().set_step("VerifyFlow", "Duration", "5000"))
        analyzer.wait_for_entry("Executing Sample Flush & Delivery Verify Flow Step", timeout=120)
        self.board.wait_for_journal(lambda events: last_of(events, "valve open", "valve closed") == "valve open",
                                    timeout=10, what="the valve open")
        self.board.write("/simulation/instrument.conf", "spi_read_fault = hang\n")
        self.board.wait_for_journal(lambda events: "spi read stuck" in events, timeout=10, what="the read stuck")
        sent = time.monotonic()
        analyzer.signal(signal.SIGTERM)
        analyzer.wait_for_entry("Resetting the System from - SystemControl", timeout=10)
        if second is not None:
            analyzer.signal(second)
        code = analyzer.wait_exit(timeout=30)
        took = time.monotonic() - sent
        # Left exported, but nothing runs.
        for name in self.board.exported():
            if name.startswith("pwm"):
                self.assertEqual("0\n", self.board.read("/sys/class/pwm/pwmchip0/%s/enable" % name), name)
        self.assertEqual("pump stopped", last_of(self.board.journal(), "pump running", "pump stopped"))
        self.assertEqual("valve closed", last_of(self.board.journal(), "valve open", "valve closed"))
        return code, took

    def test_a_second_signal_ends_at_once_with_the_pwm_off(self):
        code, took = self.end_at_once(signal.SIGINT)
        self.assertEqual(128 + signal.SIGINT, code)
        self.assertLess(took, 5.0)

    def test_a_teardown_over_ten_seconds_ends_at_once_with_the_pwm_off(self):
        code, took = self.end_at_once(None)
        self.assertEqual(1, code)
        self.assertGreaterEqual(took, 10.0)
        self.assertLess(took, 15.0)

if __name__ == "__main__":
    unittest.main()
