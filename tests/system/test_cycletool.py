"""The cycle tool black-box: its command line, a whole pass and the first state of the next (the
short-run build), the shipped program's start, its ends on a missing or silent converter, a stuck home
sensor and a signal, and its day file on a missing or full card."""

import os
import re
import shlex
import signal
import subprocess
import time
import unittest

import harness

VERSION = "0.1.4.47"
STATUS = re.compile(r"^VERADUNE,(\d{4}-\d\d-\d\d \d\d:\d\d\.\d\d),([^,]+),([01]),0\.1\.4\.47,(.*)$")
DETECTOR_ROW = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d{1,2}:\d{1,2},(.{8}),(.*),,$")
RESULT_ROW = re.compile(r"^\d{4}-\d\d-\d\d \d\d:\d\d\.\d\d,,,0\.30103,516\.212,1000,1\.201e\+06,601000$")
JOURNAL_STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d+) (.*)$")

# step: (description, valve open, device threads, reading of the rows, rows)
STATES = {
    1: ("Verify Flag (Home Poisition)", False, 2, "    1000", 4),
    2: ("Dark Count Measurement", False, 2, "    1000", 4),
    3: ("Verify Flag (No Light)", True, 2, " 1201000", 4),
    4: ("Sample Flush & Delivery Verify Flow", True, 2, " 1201000", 4),
    5: ("Sample Flush & Delivery", True, 2, " 1201000", 4),
    6: ("Sample Settling Time", False, 2, " 1201000", 4),
    7: ("Reference Optical Measurement", False, 2, " 1201000", 4),
    8: ("Optional Mitigation", False, 2, " 1201000", 1),
    9: ("Reference SRDV Measurement", False, 2, " 1201000", 1),
    10: ("Pre-mix Stirring", False, 2, " 1201000", 4),
    11: ("Reagent Addition", False, 3, "  601000", 4),
    12: ("Verify Flag Sensor (light)", False, 2, "  601000", 4),
    13: ("Mixing", False, 2, "  601000", 4),
    14: ("Color Development (debubbling)", False, 2, "  601000", 4),
    15: ("Reacted Sample Optical Measurement", False, 2, "  601000", 4),
    16: ("Sample SRDV Measurement", False, 2, "  601000", 1),
    17: ("Sanity Check", False, 2, None, 0),
}
# The cycle tool finds the home flag by polling the sensor's level. The board's 20 degrees pass the
# sensor in 55 ms at the priming's homing speed and 100 ms at the reagent addition's, less than a loaded
# machine may keep the polling thread waiting for a processor; 90 degrees give 250 and 450 ms, still
# within the second in which homing must leave the flag.
HOME_FLAG = "home_width = 90\n"
PRIMING = ["MeasurementCycle, 150, success: 1", "MeasurementCycle, 152, success: 1",
           "MeasurementCycle, 158, success: 1"]


def emulator():
    return shlex.split(os.environ.get("TARGET_EMULATOR", ""))


def cycletool_command(short=False):
    variable = "CYCLETOOL_SHORT" if short else "CYCLETOOL"
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest("%s is not set; run the system tests through ctest" % variable)
    return emulator() + [path]


def status(line):
    """(value, SD field, text) of a status line, or None."""
    match = STATUS.match(line)
    return (match.group(2), match.group(3), match.group(4)) if match else None


def state_block(step, value, card):
    """The four lines of a state, the two trace lines sorted."""
    description, valve, threads, _, _ = STATES[step]
    traces = sorted(["MeasurementCycle, 451, Elements: %d" % threads,
                     "MeasurementCycle, %s, success: 1" % ("1091" if valve else "1096")])
    return [(value, card, description), "main, 889: %d, %d" % (step, 1 if valve else 0)] + traces


def as_blocks(lines):
    """Status lines as (value, SD field, text); the two trace lines after each step line sorted."""
    shown = [status(line) or line for line in lines]
    for n, line in enumerate(shown):
        if isinstance(line, str) and line.startswith("main, 889: "):
            shown[n + 1:n + 3] = sorted(shown[n + 1:n + 3])
    return shown


def journal_events(board):
    """(seconds since the epoch as a float, event) for each journal line."""
    events = []
    for line in board.read("/simulation/journal.log").splitlines():
        match = JOURNAL_STAMP.match(line)
        if match:
            moment = time.strptime(match.group(1).split(".")[0], "%Y-%m-%d %H:%M:%S")
            fraction = float("0." + match.group(1).split(".")[1])
            events.append((time.mktime(moment) + fraction, match.group(2)))
    return events


class CycleTool(harness.Analyzer):
    """The cycle tool on a board; its standard output read line by line as it comes."""

    def wait_for_stdout(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                texts = [line.text for line in self.stdout]
                if predicate(texts):
                    return texts
                remaining = deadline - time.monotonic()
                if remaining <= 0 or (self._open_streams == 0 and self.process.poll() is not None):
                    raise AssertionError("timed out after %.0f s waiting for %s; stdout:\n%s\nstderr:\n%s"
                                         % (timeout, what, "\n".join(texts[-40:]), self.stderr_text()))
                self._lock.wait(min(remaining, 0.5))

    def lines(self):
        with self._lock:
            return [line.text for line in self.stdout]

    def arrival(self, text):
        """When the first stdout line with text arrived (time.monotonic())."""
        with self._lock:
            return next(line.when for line in self.stdout if line.text == text)


class CommandLine(unittest.TestCase):
    def test_version_needs_no_root(self):
        code, out, err = harness.run_once(["--version"], command=cycletool_command())
        self.assertEqual((0, VERSION + "\n", ""), (code, out, err))

    def test_other_arguments_end_at_once_touching_nothing(self):
        board = harness.Board()
        self.addCleanup(board.close)
        environment = harness.base_environment()
        environment["SIMULATION_ROOT"] = board.root
        for arguments in (["-v"], ["--version", "x"], ["--help"], ["&", "&"], [""]):
            with self.subTest(arguments=arguments):
                code, out, err = harness.run_once(arguments, environment, command=cycletool_command())
                self.assertEqual((0, "", ""), (code, out, err))
        self.assertEqual([], os.listdir(board.root))

    def test_running_without_a_simulation_root_is_refused_in_one_line(self):
        for arguments in ([], ["&"]):
            with self.subTest(arguments=arguments):
                code, out, err = harness.run_once(arguments, command=cycletool_command())
                self.assertEqual((2, ""), (code, out))
                self.assertEqual(1, err.count("\n"))
                self.assertIn("SIMULATION_ROOT", err)


class CycleToolTestCase(harness.AnalyzerTestCase):
    """A fresh board per test; every cycle tool started is stopped and its stderr checked."""

    def setUp(self):
        cycletool_command()
        self.board = harness.Board()
        self.addCleanup(self.board.close)

    def start(self, short=False, card=True, knobs="", arguments=(), environment=None):
        if card:
            self.board.insert_card()
        self.board.write("/simulation/instrument.conf", HOME_FLAG + knobs)
        tool = CycleTool(self.board, arguments, environment, command=cycletool_command(short))
        self.addCleanup(self.assert_no_sanitizer_report, tool)
        self.addCleanup(tool.stop)
        return tool

    def day_file(self):
        folder = self.board.path("/mnt/sd-card")
        files = [name for name in os.listdir(folder) if name.endswith("_logfile.csv")] if os.path.isdir(folder) else []
        self.assertLessEqual(len(files), 1, files)
        return self.board.read("/mnt/sd-card/" + files[0]).splitlines() if files else None


class Run(CycleToolTestCase):
    def assert_state_rows(self, steps, rows):
        """The rows of the states in order, each with the state's reading: one for a 0-ms state, four for a
        state of a second (about 250, 500, 750 and 1000 ms in). A reading slowed by a loaded machine can
        leave a state fewer, never more; most states keep all four. Its first readings may still show the
        state before (the pump of Reagent Addition started late, or a conversion not yet done), the last
        shows the state's own."""
        found = [DETECTOR_ROW.match(row) for row in rows]
        self.assertTrue(all(found), "\n".join(rows))
        states = []
        for match in found:
            value, description = match.groups()
            if states and states[-1][0] == description:
                states[-1][1].append(value)
            else:
                states.append((description, [value]))
        self.assertEqual([STATES[step][0] for step in steps], [description for description, _ in states])
        counts = {}
        before = None
        for step, (_, values) in zip(steps, states):
            own = STATES[step][3]
            late = 0
            while late < len(values) - 1 and values[late] == before:
                late += 1
            self.assertEqual([before] * late + [own] * (len(values) - late), values, STATES[step][0])
            before = own
            counts[step] = len(values)
        whole = [step for step in steps if STATES[step][4] == 4]
        for step in steps:
            self.assertLessEqual(counts[step], STATES[step][4], step)
        self.assertGreaterEqual(sum(1 for step in whole if counts[step] == 4) * 2, len(whole), counts)


    def test_a_pass_and_the_first_state_of_the_next(self):
        environment = {}
        if not emulator():
            # The short run ends by itself, so leaks are checked at its exit (not under the emulator).
            environment["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=1"
        tool = self.start(short=True, environment=environment)
        self.assertEqual(0, tool.wait_exit(300))
        tool.stop()
        lines = tool.lines()

        expected = [("-0.000", "0", "Priming")] + PRIMING
        for step in range(1, 18):
            # The first state's rows mount the card.
            expected += state_block(step, "0.000", "0" if step == 1 else "1")
        expected += [("516.212", "1", "Sanity Check")] + state_block(1, "516.212", "1")
        told = None
        if any(line.startswith("Failed Index") for line in lines):
            # A device failed: what the instrument saw of the pump and its home sensor says why.
            seen = [event for event in self.board.read("/simulation/journal.log").splitlines()
                    if "pump" in event or "B18" in event or "pwm 1 " in event]
            told = "\n".join(seen[-80:] + ["--- the last lines of output"] + lines[-12:] + [tool.stderr_text()])
        self.assertEqual(expected, as_blocks(lines), told)
        self.assertIn("/dev/mmcblk0p1 /mnt/sd-card vfat", self.board.read("/etc/mtab"))

        rows = self.day_file()
        result = next((n for n, row in enumerate(rows) if RESULT_ROW.match(row)), None)
        self.assertIsNotNone(result, "\n".join(rows))
        self.assert_state_rows(range(1, 17), rows[:result])
        self.assert_state_rows([1], rows[result + 1:])

        events = [event for _, event in journal_events(self.board)]
        self.assertIn("gpio PA3 value 1", events)
        periods = [event for event in events if event.startswith("pwm 1 period") or event.startswith("pwm 1 duty")]
        # Priming and the first homing at 1600 Hz, the reagent addition's homing at 888.9 Hz.
        self.assertEqual(["pwm 1 period 625000", "pwm 1 duty_cycle 312500"] * 2,
                         [p for p in periods if p != "pwm 1 duty_cycle 0"][:4])
        self.assertEqual(["pwm 1 period 1125000", "pwm 1 duty_cycle 562500"],
                         [p for p in periods if p != "pwm 1 duty_cycle 0"][4:])
        self.assertEqual([], self.board.exported())

        # Real time, lower bounds: two seconds of priming, thirteen states of a second each. A line is timed
        # when this test's reader takes it, which a loaded machine can delay for the first of two lines
        # more than for the second; a run that did not wait is short by whole seconds.
        self.assertGreaterEqual(tool.arrival(PRIMING[2]) - tool.arrival(lines[0]), 1.5)
        self.assertGreaterEqual(tool.arrival(lines[-4]) - tool.arrival(lines[4]), 12.5)

    def test_the_shipped_program_starts_its_first_pass(self):
        tool = self.start(arguments=["&"])
        tool.wait_for_stdout(lambda lines: any(status(line) and status(line)[2] == STATES[2][0] for line in lines),
                             60, "the second state's status line")
        lines = tool.lines()
        expected = [("-0.000", "0", "Priming")] + PRIMING + state_block(1, "0.000", "0") + \
            [("0.000", "1", STATES[2][0])]
        self.assertEqual(expected, as_blocks(lines[:len(expected)]))

    def test_without_a_card_the_run_goes_on(self):
        tool = self.start(card=False)
        tool.wait_for_stdout(lambda lines: any(status(line) and status(line)[2] == STATES[3][0] for line in lines),
                             60, "the third state's status line")
        shown = [status(line) for line in tool.lines() if status(line)]
        self.assertEqual(["0"] * len(shown), [card for _, card, _ in shown])
        self.assertIsNone(self.day_file())
        self.assertNotIn("/mnt/sd-card", self.board.read("/etc/mtab"))
        # A state reads as long as it lasts, not on in the hope of a card: four conversions each for the
        # first two states, and perhaps the first of the third.
        conversions = [event for event in self.board.journal() if event == "spi command 0xA080"]
        self.assertLessEqual(len(conversions), 9)
        self.assertEqual("", tool.stderr_text())

    def test_a_full_card_keeps_whole_rows_and_says_what_it_lost(self):
        folder = self.board.path("/mnt/sd-card")
        os.makedirs(folder)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8k,mode=0700", "tmpfs", folder],
                                 capture_output=True, text=True)
        if mounted.returncode != 0:
            self.skipTest("mounting a tmpfs was refused: " + mounted.stderr.strip())
        self.addCleanup(subprocess.run, ["umount", "-l", folder], capture_output=True)
        # Two pages: one taken by a filler, the other by the day file, with room for one row of the first
        # state (60 bytes) and not for two: a loaded machine may give a state fewer than its four rows.
        earlier = "2000-01-01 00:00.00,,,0.30103,516.212,1000,1.201e+06,601000\n"
        with open(os.path.join(folder, "filler"), "w") as filler:
            filler.write("f" * 4096)
        day_file = os.path.join(folder, time.strftime("%Y-%m-%d", time.gmtime()) + "_logfile.csv")
        with open(day_file, "w") as day:
            day.write(earlier * 67)  # 4020 bytes

        tool = self.start()
        # The card has room again from the third state on.
        tool.wait_for_stdout(lambda lines: any(status(line) and status(line)[2] == STATES[3][0] for line in lines),
                             60, "the third state's status line")
        os.remove(os.path.join(folder, "filler"))
        tool.wait_for_stdout(lambda lines: any(status(line) and status(line)[2] == STATES[4][0] for line in lines),
                             60, "the fourth state's status line")
        tool.stop()

        rows = self.day_file()
        for row in rows:
            fields = row.split(",")
            self.assertIn(len(fields), (5, 8), row)
            time.strptime(fields[0].split(" ")[0], "%Y-%m-%d")
            self.assertTrue(row + "\n" == earlier or DETECTOR_ROW.match(row), row)
        written = {step: sum(1 for row in rows if row.endswith("," + STATES[step][0] + ",,")) for step in (1, 2, 3)}
        lost = {}
        for line in tool.stderr_text().splitlines():
            match = re.match(r'^cycletool: (\d+) of (\d+) rows of "(.*)" did not reach the day file$', line)
            self.assertTrue(match, line)
            lost[match.group(3)] = (int(match.group(1)), int(match.group(2)))
        # The first state's first row filled the card: what did not fit is gone whole, and said.
        self.assertEqual(1, written[1], tool.stderr_text())
        if STATES[1][0] in lost:
            self.assertEqual(written[1] + lost[STATES[1][0]][0], lost[STATES[1][0]][1])
        self.assertIn(STATES[2][0], lost, tool.stderr_text())
        self.assertEqual(0, written[2])
        self.assertEqual(lost[STATES[2][0]][0], lost[STATES[2][0]][1])
        self.assertGreaterEqual(written[3], 1)
        self.assertNotIn(STATES[3][0], lost)


class Ends(CycleToolTestCase):
    def test_a_missing_or_silent_converter_ends_the_run_at_the_first_state(self):
        # A converter that never finishes a conversion answers every read with its command: no reading
        # of the state is new, so it measured nothing and no row or result may come of it.
        for knobs in ("missing = /dev/spidev32765.1\n", "converter_stuck = yes\n"):
            with self.subTest(knobs=knobs):
                self.board = harness.Board()
                self.addCleanup(self.board.close)
                tool = self.start(knobs=knobs)
                self.assertEqual(0, tool.wait_exit(60))
                tool.stop()
                lines = tool.lines()
                self.assertEqual([("-0.000", "0", "Priming")] + PRIMING + state_block(1, "0.000", "0") +
                                 ["Failed Index:  3", ("0.000", "0", "!!!Error: Hardware Failure!!!")],
                                 as_blocks(lines))
                self.assertIsNone(self.day_file())
                # An error end leaves the devices as they are.
                self.assertIn("pwm0", self.board.exported())

    def test_a_stuck_home_sensor_ends_the_run_before_the_first_state(self):
        # Stuck high: the pump never arrives, homing gives up after its bound; stuck low: the pump is
        # seen at the stop position before any timed poll, and homing fails at once.
        for level, shortest, longest in (("high", 1.999, 30.0), ("low", 0.0, 1.999)):
            with self.subTest(level=level):
                self.board = harness.Board()
                self.addCleanup(self.board.close)
                tool = self.start(knobs="home_sensor_stuck = %s\n" % level)
                self.assertEqual(0, tool.wait_exit(60))
                tool.stop()
                self.assertEqual([("-0.000", "0", "Priming")] + PRIMING +
                                 [("-0.000", "0", "!!!Error: Motor Find Start!!!")], as_blocks(tool.lines()))
                # Homing runs from the pump's start to its stop.
                pump = [(when, event) for when, event in journal_events(self.board) if event.startswith("pump ")]
                self.assertEqual(4, len(pump), pump)
                homing = pump[3][0] - pump[2][0]
                self.assertGreaterEqual(homing, shortest)
                self.assertLess(homing, longest)

    def test_a_signal_switches_every_output_off_and_releases_it(self):
        # Priming: the pump turning, the valve open and the LED lit. The third state: the stir bar turning,
        # the valve open, the LED lit and the converter read.
        priming = lambda lines: PRIMING[1] in lines
        third_state = lambda lines: "MeasurementCycle, 1091, success: 1" in lines
        for number, ready in ((signal.SIGINT, priming), (signal.SIGHUP, priming), (signal.SIGTERM, third_state)):
            with self.subTest(signal=number.name):
                self.board = harness.Board()
                self.addCleanup(self.board.close)
                tool = self.start()
                tool.wait_for_stdout(ready, 60, "the outputs on")
                tool.signal(number)
                self.assertEqual(0, tool.wait_exit(10))
                tool.stop()
                self.assertEqual([], self.board.exported())
                self.assertEqual([], [line for line in tool.lines() if "Failed Index" in line or "!!!Error" in line])
                self.assertEqual("", tool.stderr_text())


if __name__ == "__main__":
    unittest.main()
