"""Start-up of the whole system on a simulated board: configuration, IDLE, the automatic start, the
logging level and the data files."""

import os
import signal
import time
import unittest

import harness

CONTROLLERS = [
    "SystemControl", "MessagingControl", "LoggingControl", "DeviceMonitor", "UserInterfaceDataControl",
    "SystemMonitor", "RemoteIndicatorControl", "TestInterface", "MeasurementEngine",
]
VERSION_COLUMN = "Version (%s)" % harness.VERSION
HEADERS = {
    "measurement.csv": "Text Date / Time,Xcel Time,Absorbance,Chlorine,Dark Count,Reference Count,Sample Count,"
    "Measurement Index,Seconds,Nano Seconds," + VERSION_COLUMN + "\r\n",
    "measurementstep.csv": "Text Date / Time,Xcel Time,Sample,Text Step Description,Step Index,Sample Index,"
    "Motor Angle,Motor Speed,Seconds,Nano Seconds," + VERSION_COLUMN + "\r\n",
    "status.csv": "Text Date / Time,Xcel Time,Status Message,Seconds,Nano Seconds," + VERSION_COLUMN + "\r\n",
}


def manual_start():
    return harness.Configuration().set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "false")


def cpu_seconds(pid):
    """The processor time the process has used so far, user and system."""
    with open("/proc/%d/stat" % pid, encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def first(lines, text):
    for line in lines:
        if line.entry == text:
            return line
    raise AssertionError("no entry %r" % text)


class SystemStart(harness.AnalyzerTestCase):
    def test_without_a_configuration_it_retries_each_second_and_says_why_once_per_reason(self):
        analyzer = self.start(configuration=None)
        path = self.board.path(harness.CONFIGURATION_PATH)
        retrying = "Main::  Unable to start the system, retrying every second: Configuration file \"%s\" " % path
        missing = retrying + "cannot be read: No such file or directory"
        analyzer.wait_for_entry(missing, timeout=30)
        # Retrying, not spinning: a few seconds later still the one entry, and next to no CPU.
        before = cpu_seconds(analyzer.process.pid)
        started = time.monotonic()
        time.sleep(3)
        used = cpu_seconds(analyzer.process.pid) - before
        self.assertLess(used / (time.monotonic() - started), 0.05)
        self.assertTrue(analyzer.alive())
        self.assertEqual([missing], analyzer.entries())
        self.assertEqual("", analyzer.stdout_text())

        # Another reason is told once too.
        self.board.write(harness.CONFIGURATION_PATH, "<ROOT_ANALYZER>\n<SYSTEM_CONTROL_INFO>\n</ROOT_ANALYZER>\n")
        cut = analyzer.wait_for(
            lambda lines: [line for line in lines if line.entry.startswith(retrying + "is not well formed: ")],
            timeout=30, what="the entry of a file that is not well formed")
        time.sleep(2.5)
        self.assertEqual(2, len(analyzer.entries()), analyzer.entries())
        self.assertIn(" at line 3, column ", cut[0].entry)

        # A usable file is found by the next retry.
        self.board.write_configuration(manual_start())
        analyzer.wait_for_entry("Changing to IDLE_STATE State for - SystemControl", timeout=60)

    def test_a_start_reaches_idle_with_the_command_sent_to_every_thread_in_order(self):
        analyzer = self.start(manual_start())
        for name in CONTROLLERS:
            analyzer.wait_for_entry("Changing to IDLE_STATE State for - " + name, timeout=120)
        prefix = "Command Message (MOVE_TO_IDLE) : From - SystemControl : To - "
        destinations = [entry[len(prefix):] for entry in analyzer.entries() if entry.startswith(prefix)]
        # To the router first, then the router's copies, in the order of registration.
        self.assertEqual(["MessagingControl"] + CONTROLLERS, destinations)
        pids = {line.pid for line in analyzer.entry_lines()}
        self.assertEqual({analyzer.process.pid}, pids)
        self.assertEqual(1, analyzer.entries().count("Sending Command - MOVE_TO_IDLE"))
        self.assertEqual("", analyzer.stdout_text())
        self.assertTrue(analyzer.alive())
        # A peer that has gone must not end the process: SIGPIPE is ignored.
        with open("/proc/%d/status" % analyzer.process.pid, encoding="ascii") as status:
            ignored = next(int(line.split()[1], 16) for line in status if line.startswith("SigIgn:"))
        self.assertTrue(ignored & (1 << (signal.SIGPIPE - 1)))

    def test_the_automatic_start_runs_once_with_its_waits_and_leaves_one_request(self):
        configuration = harness.Configuration()
        configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "true")
        configuration.set("SYSTEM_CONTROL_INFO", "AutoStartDelay", "2000")
        configuration.scale_step_durations(0.1)
        # Readings enough (about four a second) for the shipped reject counts of the statistics steps.
        for step in ("DarkCountMeasurement", "ReferenceOpticalMeasurement", "SampleOpticalMeasurement"):
            configuration.set_step(step, "Duration", "1300")
        analyzer = self.start(configuration)
        analyzer.wait_for_entry("Sending Command - COLLECT_MEASUREMENT", timeout=240)
        # Time enough for a second request of the start to show, if there were one.
        time.sleep(3)
        lines = analyzer.entry_lines()
        idle = first(lines, "Changing to IDLE_STATE State for - SystemControl").stamp
        running = first(lines, "Sending Command - MOVE_TO_RUNNING").stamp
        prime = first(lines, "Sending Command - PRIME_SYSTEM").stamp
        collect = first(lines, "Sending Command - COLLECT_MEASUREMENT").stamp
        self.assertGreaterEqual(running - idle, 2.0)
        self.assertLess(running - idle, 2.0 * 3)
        self.assertGreaterEqual(prime - running, 5.0)
        self.assertLess(prime - running, 5.0 * 2)
        self.assertGreaterEqual(collect - prime, 60.0)
        self.assertLess(collect - prime, 60.0 * 2)
        requests = [line for line in lines
                    if line.entry == "Sending Command - COLLECT_MEASUREMENT" and line.stamp < collect + 2.5]
        self.assertEqual(1, len(requests))
        self.assertEqual(1, analyzer.entries().count("Sending Command - MOVE_TO_RUNNING"))

        # The first cycle fills the day's three data files on the card, each under its header.
        date = time.strftime("%Y-%m-%d", time.gmtime())
        folder = "/mnt/data/"
        measurements = self.board.path(folder + date + "_measurement.csv")

        def one_row_written(_):
            # The stream is flushed after each row: until then the file may be there and empty.
            return os.path.exists(measurements) and self.board.read(folder + date + "_measurement.csv").count("\r\n") >= 2

        analyzer.wait_for(one_row_written, timeout=240, what="a row in the measurement file")
        for name, header in HEADERS.items():
            with self.subTest(file=name):
                text = self.board.read(folder + date + "_" + name)
                self.assertTrue(text.startswith(header), text[:300])
                self.assertEqual(1, text.count("Text Date / Time"))
                rows = text[len(header):].split("\r\n")
                self.assertEqual("", rows[-1])
                self.assertGreater(len(rows), 1)
                for row in rows[:-1]:
                    self.assertTrue(row.startswith("UTC " + date + " "), row)
                    self.assertGreaterEqual(row.count(","), header.count(",") - 1, row)
        self.assertIn("/dev/mmcblk0p1 /mnt/data vfat", self.board.read("/etc/mtab"))


class LoggingLevel(harness.AnalyzerTestCase):
    # Texts that the automatic start logs at the debug level, a second and more after the start.
    LATE_DEBUG_TEXTS = [
        "Processing TimeOut for - SystemControl",
        "Sending Command - MOVE_TO_RUNNING",
        "Changing to RUNNING_STATE State for - MessagingControl",
        "Sending Command - PRIME_SYSTEM",
    ]

    def configuration(self, level):
        configuration = harness.Configuration()
        configuration.set("LOGGING_INFO", "LoggingLevel", level)
        # A format name it does not know: its warning shows when the level has been read.
        configuration.set("LOGGING_INFO", "LogStatusDataFileFormat", "Csv")
        configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "true")
        configuration.set("SYSTEM_CONTROL_INFO", "AutoStartDelay", "1000")
        return configuration

    WARNING = ("LoggingControl::ReadLoggingConfiguration  Unknown data file format \"Csv\" of "
               "LogStatusDataFileFormat, keeping CSV")

    def test_a_name_that_is_not_exactly_a_level_filters_nothing(self):
        analyzer = self.start(self.configuration("notice_log_level"))
        analyzer.wait_for_entry(self.WARNING, timeout=60)
        for text in self.LATE_DEBUG_TEXTS:
            analyzer.wait_for_entry(text, timeout=60)

    def test_texts_above_the_level_are_not_logged_once_it_is_read(self):
        analyzer = self.start(self.configuration("NOTICE_LOG_LEVEL"))
        warning = analyzer.wait_for_entry(self.WARNING, timeout=60)[0]
        # The automatic start comes a second after the start and asks for priming five seconds later;
        # once the pump primes, every text of the list would have been logged if it passed.
        self.board.wait_for_journal(
            lambda events: any(event.startswith("pump running ") for event in events), timeout=60, what="priming")
        for line in analyzer.entry_lines():
            if line.entry in self.LATE_DEBUG_TEXTS:
                # Only what was sent before the logging thread had read the level may pass.
                self.assertLess(line.stamp, warning.stamp, line.text)
        self.assertTrue(analyzer.alive())


if __name__ == "__main__":
    unittest.main()
