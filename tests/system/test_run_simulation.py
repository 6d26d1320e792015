"""scripts/run-simulation as a bench: its own root set-up and viewer, run against the built analyzer with a
short cycle; the water changed while it runs shows in the next result and on the lamp."""

import os
import re
import shlex
import signal
import subprocess
import tempfile
import threading
import time
import unittest

import harness
import test_measurement
from harness import processes_of

SCRIPT = os.path.join(harness.REPOSITORY, "scripts", "run-simulation")
RESULT = re.compile(r"^\d\d:\d\d:\d\d  result: chlorine (\d+\.\d\d) mg/L, absorbance (-?\d+\.\d+) ")


class Bench(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="run-simulation-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.folder])
        self.root = os.path.join(self.folder, "root")
        configuration = os.path.join(self.folder, "analyzer.conf.xml")
        with open(configuration, "w") as out:
            out.write(test_measurement.short_cycle_configuration().text())
        environment = harness.base_environment()
        environment.update(harness.SHORT_PAUSES)
        environment["RUN_SIMULATION_ANALYZER"] = " ".join(shlex.quote(part) for part in harness.analyzer_command())
        environment["RUN_SIMULATION_CONFIGURATION"] = configuration
        self.lines = []
        self.changed = threading.Condition()
        self.script = subprocess.Popen([SCRIPT, self.root], env=environment, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True,
                                       preexec_fn=self.as_from_a_terminal)
        self.addCleanup(self.kill_everything)
        threading.Thread(target=self.read, daemon=True).start()

    @staticmethod
    def as_from_a_terminal():
        # A shell cannot trap a signal that was ignored when it started, as SIGINT is for anything
        # started in the background by a non-interactive shell; a terminal's Ctrl-C never finds it so.
        signal.signal(signal.SIGINT, signal.SIG_DFL)

    def read(self):
        for raw in iter(self.script.stdout.readline, b""):
            with self.changed:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))
                self.changed.notify_all()

    def wait_for_line(self, predicate, timeout, start=0, what="a line"):
        """The index of the first line from start on that predicate accepts."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while True:
                for index in range(start, len(self.lines)):
                    if predicate(self.lines[index]):
                        return index
                left = deadline - time.monotonic()
                if left <= 0:
                    self.fail("timed out after %.0f s waiting for %s; the script printed:\n%s" %
                              (timeout, what, "\n".join(self.lines)))
                self.changed.wait(left)

    def kill_everything(self):
        for pid in processes_of(self.script.pid):
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.script.wait(timeout=30)

    def test_steps_results_at_the_set_water_and_the_lamp_follow_a_change(self):
        self.wait_for_line(lambda line: "sample_chlorine = 3.5" in line and "instrument.conf" in line, 60,
                           what="how to change the water")
        started = self.wait_for_line(lambda line: "analyzer running (pid" in line, 60, what="the start")
        analyzer = int(re.search(r"pid (\d+)", self.lines[started]).group(1))
        self.wait_for_line(lambda line: re.match(r"^\d\d:\d\d:\d\d  step Verify Flag", line), 120, what="a step")
        first = self.wait_for_line(RESULT.match, 180, what="a result")
        self.assertEqual("1.20", RESULT.match(self.lines[first]).group(1))
        self.wait_for_line(lambda line: "lamp: water normal" in line and "blue water" in line, 30,
                           what="the lamp showing normal water")

        # The water changes while the analyzer runs: the next cycle's result and the lamp follow.
        with open(os.path.join(self.root, "simulation", "instrument.conf"), "w") as knobs:
            knobs.write("sample_chlorine = 3.5\n")
        # A cycle that was reading the sample when the knob changed may still give the old water.
        changed = first
        for _ in range(2):
            changed = self.wait_for_line(RESULT.match, 120, start=changed + 1, what="a result after the change")
            if RESULT.match(self.lines[changed]).group(1) != "1.20":
                break
        self.assertEqual("3.50", RESULT.match(self.lines[changed]).group(1))
        self.wait_for_line(lambda line: "lamp: water alert" in line and "amber water" in line, 30, start=first,
                           what="the lamp showing the alert")

        # Ctrl-C: the script stops the analyzer and leaves no process behind.
        os.killpg(self.script.pid, signal.SIGINT)
        self.assertEqual(0, self.script.wait(timeout=60))
        self.wait_for_line(lambda line: "analyzer stopped" in line, 5, what="the stop")
        deadline = time.monotonic() + 10
        while (processes_of(analyzer) or processes_of(self.script.pid)) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual([], processes_of(analyzer) + processes_of(self.script.pid))


if __name__ == "__main__":
    unittest.main()
