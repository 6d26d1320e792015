"""Runs the built analyzer black-box in a fresh simulated board and reads what it prints.

The analyzer's log entries reach stderr through syslog's LOG_PERROR as
"Veradune[<pid>]: <time> :: <text>"; tests wait for texts there, with generous bounds.
"""

import calendar
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ElementTree

import own_network

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED_CONFIGURATION = os.path.join(REPOSITORY, "configuration", "analyzer.conf.xml")
CONFIGURATION_PATH = "/usr/share/vetra/bin/configuration/analyzer.conf.xml"
VERSION = "0.2.1.19"

# Some driver texts end without a newline, so an entry may follow one on the same line.
ENTRY = re.compile(r"Veradune\[(\d+)\]: (.*?) :: (.*)$")
HOST_TRACE = re.compile(r"^\S*HostInfo\.cpp, \d+, ")


def analyzer_path():
    path = os.environ.get("ANALYZER")
    if not path:
        raise unittest.SkipTest("ANALYZER is not set; run the system tests through ctest")
    return path


def analyzer_command():
    """The command that runs the built analyzer: a cross build runs under its emulator (e.g. "qemu-arm"),
    which CI machines may not have registered with the kernel."""
    return shlex.split(os.environ.get("TARGET_EMULATOR", "")) + [analyzer_path()]


def test_build_command(variable):
    """The command that runs the analyzer built for tests, whose path the environment variable holds (set by
    ctest)."""
    path = os.environ.get(variable)
    if not path:
        raise unittest.SkipTest("%s is not set; run the system tests through ctest" % variable)
    return analyzer_command()[:-1] + [path]


# For the tests that do not time the analyzer's fixed pauses (the automatic start's 5 s and 60 s, the
# engine's 10 s, the GUI link's 10 s, the reset's 1 s): each of their seconds lasts 100 ms.
SHORT_PAUSES = {"SIMULATION_SECOND_MS": "100"}


def base_environment():
    environment = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "TZ": "UTC",
        "LANG": "C",
        # A test stops the program with a signal, so leak checking at exit never runs; keep
        # sanitizer reports on stderr where a test can see them.
        "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1",
        "UBSAN_OPTIONS": "halt_on_error=1:print_stacktrace=1",
        # A teardown over 10 s (a signal during one of the long steps) ends the program at once with its
        # threads running, by design; joins are checked by the unit tests.
        "TSAN_OPTIONS": "halt_on_error=1:report_thread_leaks=0",
    }
    return environment


def run_once(arguments, environment=None, timeout=30, command=None):
    """Runs the analyzer (or the program of command) to its end; returns (exit code, stdout, stderr)."""
    completed = subprocess.run(
        (command or analyzer_command()) + list(arguments),
        env=environment if environment is not None else base_environment(),
        stdin=subprocess.DEVNULL,
        capture_output=True,
        timeout=timeout,
        start_new_session=True,
    )
    return completed.returncode, completed.stdout.decode(errors="replace"), completed.stderr.decode(errors="replace")


def unsent_bytes(port):
    """The bytes in the send queue of a connection to 127.0.0.1:port in this network (the analyzer's
    link to a peer listening there), or None without such a connection."""
    with open("/proc/net/tcp", encoding="ascii") as table:
        for line in table.readlines()[1:]:
            fields = line.split()
            # local, remote, state (01: established), tx_queue:rx_queue
            if fields[2] == "0100007F:%04X" % port and fields[3] == "01":
                return int(fields[4].split(":")[0], 16)
    return None


def small_socket_buffers(most=16384):
    """Caps the buffers of the TCP sockets made from now on in the test's own network (each network has
    its own tcp_wmem and tcp_rmem) at most bytes. The kernel grows a loopback connection's send buffer to
    megabytes: to fill it, a peer that stops reading would take tens of thousands of the analyzer's small
    replies, as many seconds as the machine's speed makes them. Without a network of its own the test is
    skipped: the machine's settings are not the test's to change."""
    if os.environ.get(own_network.INSIDE) != "1":
        raise unittest.SkipTest("no network of its own: the socket buffers are the machine's")
    for setting in ("tcp_wmem", "tcp_rmem"):
        with open("/proc/sys/net/ipv4/" + setting, "w", encoding="ascii") as out:
            out.write("4096 %d %d\n" % (most, most))


def stays_unsent(port, seconds=1.0):
    """Whether that send queue holds bytes for the whole span (the peer has stopped reading)."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not unsent_bytes(port):
            return False
        time.sleep(0.05)
    return True


def processes_of(session_or_group):
    """Pids of the live processes whose session or process group is the given one."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % name) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        state, group, session = fields[0], int(fields[2]), int(fields[3])
        if state != "Z" and session_or_group in (group, session):
            found.append(int(name))
    return found


class Configuration:
    """The shipped configuration with the changes a test asks for."""

    def __init__(self):
        self.tree = ElementTree.parse(SHIPPED_CONFIGURATION)

    def section(self, name):
        element = self.tree.getroot().find(name)
        if element is None:
            raise KeyError(name)
        return element

    def set(self, section, key, value):
        for item in self.section(section).findall("INFO_ITEM"):
            if item.get("name") == key:
                item.set("value", value)
                return self
        raise KeyError("%s/%s" % (section, key))

    def get(self, section, key):
        for item in self.section(section).findall("INFO_ITEM"):
            if item.get("name") == key:
                return item.get("value")
        raise KeyError("%s/%s" % (section, key))

    def scale_step_durations(self, factor, shortest=200):
        """Shortens every measurement step (a whole cycle then takes seconds instead of minutes)."""
        for step in self.tree.getroot().iter("MEASUREMENT_STEP"):
            for item in step.findall("INFO_ITEM"):
                if item.get("name") == "Duration":
                    item.set("value", str(max(shortest, int(int(item.get("value")) * factor))))
        return self

    def set_step(self, step, key, value):
        """Sets one item of the MEASUREMENT_STEP named step."""
        for element in self.tree.getroot().iter("MEASUREMENT_STEP"):
            items = {item.get("name"): item for item in element.findall("INFO_ITEM")}
            if items.get("Step") is not None and items["Step"].get("value") == step:
                items[key].set("value", value)
                return self
        raise KeyError("MEASUREMENT_STEP %s/%s" % (step, key))

    def remove_section(self, section):
        self.tree.getroot().remove(self.section(section))
        return self

    def text(self):
        return ElementTree.tostring(self.tree.getroot(), encoding="unicode")


class Board:
    """A fresh simulation root, removed with everything in it by close()."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="vetra-system-")

    def path(self, board_path):
        return os.path.join(self.root, board_path.lstrip("/"))

    def write(self, board_path, text):
        target = self.path(board_path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as out:
            out.write(text)

    def read(self, board_path):
        with open(self.path(board_path), "rb") as data:
            return data.read().decode("utf-8", errors="replace")

    def write_configuration(self, configuration):
        self.write(CONFIGURATION_PATH, configuration.text())

    def journal(self):
        """The simulated instrument's journal so far: its events, without their time stamps."""
        try:
            with open(self.path("/simulation/journal.log"), "rb") as journal:
                lines = journal.read().decode("utf-8", errors="replace").splitlines()
        except FileNotFoundError:
            return []
        # "2026-12-17 12:23:31.776137 <event>"
        return [line.split(" ", 2)[2] if line.count(" ") >= 2 else "" for line in lines]

    def wait_for_journal(self, predicate, timeout, what="a journal event"):
        """Polls the journal until predicate(events) gives a true value, and returns it."""
        deadline = time.monotonic() + timeout
        while True:
            result = predicate(self.journal())
            if result:
                return result
            if time.monotonic() > deadline:
                raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(0.05)

    def exported(self):
        """The GPIO lines and PWM channels that are exported."""
        names = []
        for folder, prefix in (("/sys/class/gpio", "pio"), ("/sys/class/pwm/pwmchip0", "pwm")):
            if os.path.isdir(self.path(folder)):
                names += [name for name in os.listdir(self.path(folder)) if name.startswith(prefix)
                          and name != "pwmchip0"]
        return sorted(names)

    def insert_card(self):
        self.write("/dev/mmcblk0", "")
        self.write("/dev/mmcblk0p1", "")
        os.makedirs(self.path("/sys/block/mmcblk0"), exist_ok=True)

    def pull_card(self):
        for node in ("/dev/mmcblk0p1", "/dev/mmcblk0"):
            if os.path.exists(self.path(node)):
                os.remove(self.path(node))
        shutil.rmtree(self.path("/sys/block/mmcblk0"), ignore_errors=True)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Line:
    def __init__(self, when, text):
        self.when = when  # time.monotonic() at which the line was read
        self.text = text
        match = ENTRY.search(text)
        self.entry = match.group(3) if match else None
        self.pid = int(match.group(1)) if match else None
        self.stamp = entry_seconds(match.group(2)) if match else None


def entry_seconds(stamp):
    """The seconds since the epoch of an entry's time ("UTC 2026-12-17 12:23:31.776137221")."""
    zone, date, clock = stamp.split(" ")
    whole, fraction = clock.split(".")
    moment = time.strptime(date + " " + whole + " " + zone, "%Y-%m-%d %H:%M:%S %Z")
    return calendar.timegm(moment) + int(fraction) / 10 ** len(fraction)


class Analyzer:
    """The analyzer running on a board, in its own process group, its output read as it comes."""

    def __init__(self, board, arguments=(), environment=None, command=None):
        self.board = board
        env = base_environment()
        env["SIMULATION_ROOT"] = board.root
        if environment:
            env.update(environment)
        self.started = time.monotonic()
        self.process = subprocess.Popen(
            (command or analyzer_command()) + list(arguments),
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            start_new_session=True,
        )
        self._lock = threading.Condition()
        self.stdout = []
        self.stderr = []
        self._open_streams = 2
        self._readers = [
            threading.Thread(target=self._read, args=(self.process.stdout, self.stdout), daemon=True),
            threading.Thread(target=self._read, args=(self.process.stderr, self.stderr), daemon=True),
        ]
        for reader in self._readers:
            reader.start()

    def _read(self, stream, lines):
        for raw in iter(stream.readline, b""):
            line = Line(time.monotonic(), raw.decode("utf-8", errors="replace").rstrip("\n"))
            with self._lock:
                lines.append(line)
                self._lock.notify_all()
        with self._lock:
            self._open_streams -= 1
            self._lock.notify_all()

    def entries(self):
        """The log entries so far (texts after " :: "), in order."""
        with self._lock:
            return [line.entry for line in self.stderr if line.entry is not None]

    def entry_lines(self):
        with self._lock:
            return [line for line in self.stderr if line.entry is not None]

    def wait_for(self, predicate, timeout, what="an entry"):
        """Waits until predicate(list of entry Lines) gives a true value, and returns it."""
        deadline = time.monotonic() + timeout
        with self._lock:
            while True:
                lines = [line for line in self.stderr if line.entry is not None]
                result = predicate(lines)
                if result:
                    return result
                remaining = deadline - time.monotonic()
                if remaining <= 0 or (self._open_streams == 0 and self.process.poll() is not None):
                    raise AssertionError(
                        "timed out after %.0f s waiting for %s; last stderr lines:\n%s"
                        % (timeout, what, "\n".join(line.text for line in self.stderr[-40:]))
                    )
                self._lock.wait(min(remaining, 0.5))

    def wait_for_entry(self, text, timeout, count=1):
        """Waits until text has appeared count times as a whole entry; returns the matching Lines."""

        def found(lines):
            matching = [line for line in lines if line.entry == text]
            return matching if len(matching) >= count else None

        return self.wait_for(found, timeout, what="%d x %r" % (count, text))

    def stderr_text(self):
        with self._lock:
            return "\n".join(line.text for line in self.stderr)

    def stdout_text(self):
        with self._lock:
            return "\n".join(line.text for line in self.stdout)

    def program_output(self):
        """What the program printed on stdout besides the host lookups' trace lines ("<path>/HostInfo.cpp,
        <line>, <label>: <text>"), which come with every link's connect."""
        with self._lock:
            return "\n".join(line.text for line in self.stdout if not HOST_TRACE.match(line.text))

    def alive(self):
        return self.process.poll() is None

    def signal(self, number):
        """Sends a signal to the analyzer alone."""
        self.process.send_signal(number)

    def wait_exit(self, timeout):
        """Waits for the process to end; returns its exit code."""
        return self.process.wait(timeout=timeout)

    def stop(self):
        """Ends the process group, whatever state it is in; returns the exit code."""
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                # The analyzer tears itself down on SIGTERM, within 10 s.
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(timeout=10)
        for reader in self._readers:
            reader.join(timeout=10)
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode


class AnalyzerTestCase(unittest.TestCase):
    """Gives each test a fresh board and stops every analyzer it started, also when it fails."""

    def setUp(self):
        analyzer_path()
        self.board = Board()
        self.addCleanup(self.board.close)

    def new_board(self):
        """Another fresh board, for a test that runs several analyzers side by side."""
        board = Board()
        self.addCleanup(board.close)
        return board

    def start(self, configuration=None, card=True, arguments=(), environment=None, board=None, command=None):
        """command: what runs instead of the built analyzer (see analyzer_command)."""
        board = board if board is not None else self.board
        if configuration is not None:
            board.write_configuration(configuration)
        if card:
            board.insert_card()
        analyzer = Analyzer(board, arguments, environment, command)
        # Cleanups run last first: the program is stopped, then its output is checked.
        self.addCleanup(self.assert_no_sanitizer_report, analyzer)
        self.addCleanup(analyzer.stop)
        return analyzer

    def end_session_at_last(self, analyzer):
        """Whatever a failing test leaves of the analyzer's session (a tool in a group of its own, a killed
        analyzer's player) is ended."""
        session = analyzer.process.pid

        def end():
            for pid in processes_of(session):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass

        self.addCleanup(end)

    def assert_no_sanitizer_report(self, analyzer):
        for marker in ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                       "runtime error:"):
            self.assertNotIn(marker, analyzer.stderr_text())
