#!/usr/bin/env python3
"""Figures of the test link, measured against the fake test server of the system tests.

  reconnect  server close to the next accept, and accept to the first reply, with the shipped retry settings
  cpu        the analyzer's CPU seconds over a minute with no server: ConnectionRetryCount "0", wait "0",
             and, for comparison, with a server connected
  roundtrip  840 round trips: median and 99th percentile

Usage (a build without sanitizers):
  ANALYZER=build-release/MeasurementSystem/analyzer python3 benchmarks/server_link_figures.py [figure ...]
"""

import os
import socket
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "system"))

import harness  # noqa: E402
from testserver import Request, TestServer, check, link_configuration, text  # noqa: E402

TEST_STATE_ENTRY = "Changing to TEST_STATE State for - TestInterface"
EXIT_TEXT = "ReceiverThread::Exit() Ethernet Receiver Thread Exiting"


class Run:
    """One analyzer on a board of its own."""

    def __init__(self, configuration):
        self.board = harness.Board()
        self.board.write_configuration(configuration)
        self.board.insert_card()
        self.analyzer = harness.Analyzer(self.board)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.analyzer.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        # utime and stime, fields 14 and 15 of the line.
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        self.analyzer.stop()
        self.board.close()


def shipped(key):
    return harness.Configuration().get("TEST_INTERFACE_INFO", key)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def describe(name, values, unit="s", scale=1.0):
    print("%-34s n=%d  median %.3f %s  min %.3f  max %.3f" % (
        name, len(values), statistics.median(values) * scale, unit, min(values) * scale, max(values) * scale))


def reconnect(cycles=10):
    server = TestServer()
    run = Run(link_configuration(server.port, shipped("ConnectionRetryCount"), shipped("ConnectionRetryWaitPeriod")))
    try:
        link = server.accept(timeout=60)
        to_accept, to_reply = [], []
        for _ in range(cycles):
            request = Request(840)
            sent_at = link.send(request)
            check(request, link.read(sent_at, timeout=30), text("TEST_STATE"))
            to_reply.append(time.monotonic() - link.accepted_at)
            closed = time.monotonic()
            link.close()
            link = server.accept(timeout=30)
            to_accept.append(link.accepted_at - closed)
        print("shipped ConnectionRetryCount %s, ConnectionRetryWaitPeriod %s" % (
            shipped("ConnectionRetryCount"), shipped("ConnectionRetryWaitPeriod")))
        describe("server close to next accept", to_accept)
        describe("accept to first reply", to_reply)
    finally:
        run.close()
        server.close()


def cpu(seconds=60):
    # Bound and not listening: every connect is refused at once.
    refusing = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    refusing.bind(("127.0.0.1", 0))
    port = refusing.getsockname()[1]
    cases = (
        ('ConnectionRetryCount "0"', port, "0", shipped("ConnectionRetryWaitPeriod"), False),
        ('ConnectionRetryWaitPeriod "0"', port, shipped("ConnectionRetryCount"), "0", False),
        ("a server connected (for comparison)", None, shipped("ConnectionRetryCount"), "0", True),
    )
    for name, case_port, attempts, wait, connected in cases:
        server = TestServer() if connected else None
        run = Run(link_configuration(server.port if server else case_port, attempts, wait))
        try:
            if server:
                link = server.accept(timeout=60)
                link.ask(Request(840), text("TEST_STATE"), timeout=30)
            run.analyzer.wait_for_entry(TEST_STATE_ENTRY, timeout=60)
            before_cpu, before_exits = run.cpu_seconds(), run.analyzer.entries().count(EXIT_TEXT)
            start = time.monotonic()
            time.sleep(seconds)
            used = run.cpu_seconds() - before_cpu
            exits = run.analyzer.entries().count(EXIT_TEXT) - before_exits
            print("%-38s CPU %.2f s over %.0f s, %d receivers ended" % (name, used, time.monotonic() - start, exits))
        finally:
            run.close()
            if server:
                server.close()
    refusing.close()


def roundtrip(count=500):
    server = TestServer()
    run = Run(link_configuration(server.port))
    try:
        link = server.accept(timeout=60)
        link.ask(Request(840), text("TEST_STATE"), timeout=30)
        times = []
        for _ in range(count):
            request = Request(840)
            started = time.perf_counter()
            sent_at = link.send(request)
            response = link.read(sent_at)
            times.append(time.perf_counter() - started)
            check(request, response, text("TEST_STATE"))
        print("840 round trip over %d requests: median %.3f ms, 99th percentile %.3f ms, max %.3f ms" % (
            count, statistics.median(times) * 1e3, percentile(times, 0.99) * 1e3, max(times) * 1e3))
    finally:
        run.close()
        server.close()


FIGURES = {"reconnect": reconnect, "cpu": cpu, "roundtrip": roundtrip}

if __name__ == "__main__":
    for figure in sys.argv[1:] or list(FIGURES):
        FIGURES[figure]()
