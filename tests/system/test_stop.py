"""SIGTERM, SIGINT and SIGHUP: an orderly teardown that leaves every output off and released, then exit 0;
a second signal, or a teardown over 10 s, ends the program at once with every PWM channel off."""

import signal
import time
import unittest

import harness
import test_measurement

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


class Teardown(harness.AnalyzerTestCase):
    def stop_with(self, analyzer, number, bound=10.0):
        sent = time.monotonic()
        analyzer.signal(number)
        code = analyzer.wait_exit(timeout=30)
        took = time.monotonic() - sent
        print("\n%s to exit: %.2f s" % (signal.Signals(number).name, took), flush=True)
        self.assertLess(took, bound)
        return code

    def assert_everything_off_and_released(self):
        self.assertEqual([], self.board.exported())
        events = self.board.journal()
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

    def test_int_while_priming(self):
        analyzer = self.start(priming_configuration(3))
        self.board.wait_for_journal(priming, timeout=60, what="priming")
        self.assertEqual(0, self.stop_with(analyzer, signal.SIGINT))
        self.assert_everything_off_and_released()
        # Priming ends as it does, then nothing starts: no cycle follows the kill.
        self.assertNotIn("Executing Verify Flag (Home Poisition) Step", analyzer.entries())

    def test_hup_in_the_middle_of_a_step(self):
        configuration = test_measurement.short_cycle_configuration()
        for step in configuration.section("MEASUREMENT_ENGINE_INFO").iter("MEASUREMENT_STEP"):
            items = {item.get("name"): item for item in step.findall("INFO_ITEM")}
            if items["Step"].get("value") == "SampleFlushDelivery":
                items["Duration"].set("value", "3000")
        analyzer = self.start(configuration)
        analyzer.wait_for_entry("Executing Sample Flush & Delivery Step", timeout=180)
        # The step's own valve and stir bar: those of the steps before may still show in the journal.
        self.board.wait_for_journal(
            lambda events: (last_of(events, "valve open", "valve closed") == "valve open" and
                            last_of(events, "stirbar running", "stirbar stopped") == "stirbar running"),
            timeout=10, what="the valve open and the stir bar running")
        self.assertEqual(0, self.stop_with(analyzer, signal.SIGHUP))
        self.assert_everything_off_and_released()
        self.assertIn("Aborted Measurement Cycle", analyzer.entries())

    def end_at_once(self, second):
        """TERM while priming for a minute, longer than a teardown may take; then the second signal, if any.
        Returns the exit code and the seconds from the first signal to the exit."""
        # The program ends with its threads on purpose: no report of them.
        analyzer = self.start(priming_configuration(60),
                              environment={"TSAN_OPTIONS": "halt_on_error=1:report_thread_leaks=0"})
        self.board.wait_for_journal(priming, timeout=60, what="priming")
        sent = time.monotonic()
        analyzer.signal(signal.SIGTERM)
        analyzer.wait_for_entry("Killing Thread for - MeasurementEngine", timeout=10)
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
