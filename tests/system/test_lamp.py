"""The remote indicator lamp against what a board may hold: lines the analyzer cannot have, lines an earlier
run left exported, and sound tools that hang."""

import os
import signal
import time
import unittest

import harness
import test_measurement
from fakegui import FakeGui
from harness import processes_of

ACK_TIMEOUT = 5.0
LAMP_IDLE = "Changing to IDLE_STATE State for - RemoteIndicatorControl"
LAMP_FAILED = ("RemoteIndicator::Init Configuring visual or audio failed",
               "RemoteIndicatorControl - Init method failed!")
RESULT = "Data Message (MEASUREMENT_DATA_MESSAGE) : From - MeasurementEngine : To - SystemMonitor"
LAMP_LINES = ["pioD%d" % pin for pin in test_measurement.LAMP_PINS]
# The mixer's time limit; the teardown pauses 1 s before the router and 1 s before the logger.
MIXER_LIMIT = 3.0
TEARDOWN_PAUSES = 2.0


def hanging_tool(name, started="exec sleep 100000"):
    """A stand-in for a sound tool that notes its call as the simulated one does, then never ends."""
    return ("#!/bin/sh\nsim=$(cd \"${0%%/*}/..\" && pwd) || exit 1\n"
            "line=$(printf '%%s|' %s \"$@\")\nprintf '%%s\\n' \"$line\" >>\"$sim/sound.log\"\n%s\n" % (name, started))


class Lamp(harness.AnalyzerTestCase):
    def install_tool(self, name, script):
        path = self.board.path("/simulation/bin/" + name)
        self.board.write("/simulation/bin/" + name, script)
        os.chmod(path, 0o755)

    def assert_session_ends(self, analyzer, what):
        deadline = time.monotonic() + 10
        while processes_of(analyzer.process.pid) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual([], processes_of(analyzer.process.pid), what)

    def tools_running(self, analyzer):
        """Command lines of the analyzer's session other than the analyzer and its player."""
        found = []
        for pid in processes_of(analyzer.process.pid):
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as cmdline:
                    words = cmdline.read().split(b"\0")
            except OSError:
                continue
            if os.path.basename(words[0]).decode(errors="replace") in ("sh", "sleep", "aplay", "amixer"):
                found.append(b" ".join(words).decode(errors="replace").strip())
        return found

    def test_without_its_lines_each_result_goes_unacknowledged_once(self):
        self.board.write("/simulation/instrument.conf", "claimed_lines = PD16 PD17 PD18 PD19 PD20 PD21\n")
        analyzer = self.start(test_measurement.short_cycle_configuration(), environment=harness.SHORT_PAUSES)
        for text in LAMP_FAILED:
            analyzer.wait_for_entry(text, timeout=60)

        delivered = "Data Message (MEASUREMENT_DATA_MESSAGE) : From - MeasurementEngine : To - SystemMonitor"
        results = analyzer.wait_for_entry(delivered, timeout=180, count=2)
        missing = analyzer.wait_for_entry(test_measurement.NO_ACKNOWLEDGEMENT, timeout=60, count=2)
        # Results come about 10 s apart: a second text for one result would fall before the next.
        for result, text in zip(results, missing):
            waited = text.stamp - result.stamp
            print("\nresult to its missing acknowledgement: %.3f s" % waited, flush=True)
            self.assertGreaterEqual(waited, ACK_TIMEOUT)
            self.assertLess(waited, ACK_TIMEOUT + 2.0)

    def test_after_a_kill_the_next_start_shows_alarm_water_and_a_reset_ends_a_stuck_player(self):
        self.board.write("/simulation/instrument.conf", "sample_chlorine = 10\n")
        configuration = test_measurement.short_cycle_configuration()
        configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false")
        killed = self.start(configuration)
        killed.wait_for_entry(LAMP_IDLE, timeout=60)
        killed.signal(signal.SIGKILL)
        killed.wait_exit(timeout=10)
        self.assertLessEqual(set(LAMP_LINES), set(self.board.exported()))

        # The next start on the same board; its player's tool never ends.
        self.install_tool("aplay", hanging_tool("aplay"))
        gui = FakeGui()
        self.addCleanup(gui.close)
        analyzer = self.start(environment=harness.SHORT_PAUSES)
        self.end_session_at_last(analyzer)
        analyzer.wait_for(lambda lines: any(line.entry in (LAMP_IDLE,) + LAMP_FAILED for line in lines), timeout=60,
                          what="the lamp's start")
        self.assertEqual([], [text for text in LAMP_FAILED if text in analyzer.entries()])
        link = gui.connection(0, timeout=60)
        link.send("2")
        analyzer.wait_for_entry(RESULT, timeout=120)
        alarm = "aplay|-q|%s|" % self.board.path("/usr/share/vetra/bin/alarm.wav")
        analyzer.wait_for(lambda lines: alarm in test_measurement.sound_log(self.board), timeout=30,
                          what="the alarm sound")
        self.assertEqual([17, 20], test_measurement.lit_pins(self.board))
        analyzer.wait_for(lambda lines: self.tools_running(analyzer) == ["sleep 100000"], timeout=30,
                          what="the player's tool")

        # A reset stops the sound, and the tool with its player.
        sent = time.monotonic()
        link.send("3", pause=0)
        analyzer.wait_for_entry(LAMP_IDLE, timeout=30, count=2)
        print("\nreset with a stuck player: %.2f s to the new lamp controller" % (time.monotonic() - sent), flush=True)
        self.assertEqual([], self.tools_running(analyzer))
        analyzer.signal(signal.SIGTERM)
        self.assertEqual(0, analyzer.wait_exit(timeout=20))
        self.assert_session_ends(analyzer, "processes left after the stop")

    def test_a_stop_during_a_hanging_mixer_ends_it_and_exits(self):
        # The mixer hangs with a child of its own.
        self.install_tool("amixer", hanging_tool("amixer", "sleep 100000 &\nwait"))
        analyzer = self.start(harness.Configuration().set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false"))
        self.end_session_at_last(analyzer)
        analyzer.wait_for(lambda lines: "amixer|" in "".join(test_measurement.sound_log(self.board)), timeout=60,
                          what="the mixer's call")
        sent = time.monotonic()
        analyzer.signal(signal.SIGTERM)
        code = analyzer.wait_exit(timeout=20)
        took = time.monotonic() - sent
        print("\nTERM during a hanging mixer: exit %d after %.2f s" % (code, took), flush=True)
        self.assertEqual(0, code)
        self.assertLess(took, MIXER_LIMIT + TEARDOWN_PAUSES + 3.0)
        analyzer.stop()
        self.assertIn("Speaker: amixer did not end in time", analyzer.stderr_text())
        self.assert_session_ends(analyzer, "the mixer or its child left running")
        self.assertEqual([], self.board.exported())


if __name__ == "__main__":
    unittest.main()
