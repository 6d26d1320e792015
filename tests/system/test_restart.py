"""A restart on the same board, as a supervisor or a watchdog makes it after a kill: the kernel keeps every
line and channel the killed run had exported, and the new run measures with them all the same."""

import signal
import unittest

import harness
import test_measurement
from fakegui import FakeGui

# Everything a cycle and the lamp hold while the cycle runs.
CYCLE_EXPORTS = {"pioA%d" % pin for pin in range(2, 7)} | {"pioB15"} | {"pwm%d" % channel for channel in range(4)}
LAMP_EXPORTS = {"pioD%d" % pin for pin in test_measurement.LAMP_PINS}
RESULT = "Data Message (MEASUREMENT_DATA_MESSAGE) : From - MeasurementEngine : To - SystemMonitor"
NOT_SET_UP = ("Unable to create", "is not set up", "Configuring visual or audio failed")


class Restart(harness.AnalyzerTestCase):
    def start_cycle(self, gui, index):
        """The next analyzer's GUI link, after a start sent on it; the engine has entered RUNNING_STATE."""
        link = gui.connection(index, timeout=60)
        link.send("2")
        link.wait_for_text("CMD~-2", timeout=60)
        return link

    def test_a_run_started_after_a_kill_during_a_cycle_measures_and_sounds_the_alarm(self):
        self.board.write("/simulation/instrument.conf", "sample_chlorine = 10\n")
        configuration = test_measurement.short_cycle_configuration()
        configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false")
        gui = FakeGui()
        self.addCleanup(gui.close)

        killed = self.start(configuration, environment=harness.SHORT_PAUSES)
        self.end_session_at_last(killed)
        self.start_cycle(gui, 0)
        held = CYCLE_EXPORTS | LAMP_EXPORTS
        killed.wait_for(lambda lines: held <= set(self.board.exported()), timeout=60,
                        what="every device of the cycle set up")
        killed.signal(signal.SIGKILL)
        killed.wait_exit(timeout=10)
        # Killed before the first result: no alarm has sounded yet, and the kernel keeps every export.
        self.assertNotIn(RESULT, killed.entries())
        self.assertLessEqual(held, set(self.board.exported()))

        analyzer = self.start(environment=harness.SHORT_PAUSES)
        self.end_session_at_last(analyzer)
        link = self.start_cycle(gui, 1)
        # A device that is not set up fails the cycle at its first step: that ends the wait as well.
        ended = analyzer.wait_for(
            lambda lines: [line.entry for line in lines
                           if line.entry == RESULT or any(text in line.entry for text in NOT_SET_UP)],
            timeout=120, what="the result")
        self.assertEqual(RESULT, ended[0])
        link.wait_for(lambda texts: any(text.startswith("ChlorineValue~") for _, text in texts), timeout=30,
                      what="the result on the GUI")
        alarm = "aplay|-q|%s|" % self.board.path("/usr/share/vetra/bin/alarm.wav")
        analyzer.wait_for(lambda lines: alarm in test_measurement.sound_log(self.board), timeout=30,
                          what="the alarm sound")
        self.assertEqual([17, 20], test_measurement.lit_pins(self.board))
        self.assertEqual([], [entry for entry in analyzer.entries() if any(text in entry for text in NOT_SET_UP)])
        # Each line and channel was found exported, taken over, and is released at the end.
        self.assertGreaterEqual(analyzer.stderr_text().count("already used"), len(held))
        analyzer.signal(signal.SIGTERM)
        self.assertEqual(0, analyzer.wait_exit(timeout=20))
        self.assertEqual([], self.board.exported())


if __name__ == "__main__":
    unittest.main()
