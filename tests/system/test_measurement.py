"""Continuous measurement on the simulated instrument, checked in the data files on the card.

With a 1000 Hz emitter at 50 %, a detector target of 2000000 (25 %), the default cell constant and the
simulator's defaults (dark 1000, gain 4000000 at 100 %, reacted sample transmittance 0.5), every count
is an exact integer, so the results are known to the last printed digit.
"""

import glob
import os
import unittest

import harness

DARK_STEP = "Dark Count Measurement"

# Short step durations with the shipped step flags: every detector step takes enough readings (about
# four a second, nine in 2.3 s) for the shipped reject counts (two high and two low, so at least five),
# also where a loaded machine makes each read last up to 450 ms; the pump homes and moves at 360 degrees
# per second.
DURATIONS = {
    "HomePosition": 1200,
    "DarkCountMeasurement": 2300,
    "NoLight": 100,
    "VerifyFlow": 100,
    "SampleFlushDelivery": 300,
    "SettlingTime": 100,
    "LEDAdjustment": 300,
    "ReferenceOpticalMeasurement": 2300,
    "PreMixStiring": 100,
    "ReagentStaging": 300,
    "ReagentAddition": 300,
    "Light": 100,
    "Mixing": 200,
    "Debubbling": 100,
    "SampleOpticalMeasurement": 2300,
}


def short_cycle_configuration():
    configuration = harness.Configuration()
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartMeasurement", "true")
    configuration.set("SYSTEM_CONTROL_INFO", "AutoStartDelay", "1000")
    for key, value in (
        ("EmitterDefaultFrequency", "1000.0"),
        ("EmitterDefaultDutyCycle", "50.0"),
        ("ColorimeterCellConstant", "1714.818182"),
        ("DetectorOutputLevel", "2000000"),
        ("DetectorOutputLevelDev", "25.0"),
    ):
        configuration.set("MEASUREMENT_ENGINE_INFO", key, value)
    steps = configuration.section("MEASUREMENT_ENGINE_INFO").find("MEASUREMENT_STEP_LIST")
    for step in steps.findall("MEASUREMENT_STEP"):
        items = {item.get("name"): item for item in step.findall("INFO_ITEM")}
        name = items["Step"].get("value")
        if name in DURATIONS:
            items["Duration"].set("value", str(DURATIONS[name]))
        if items["Motor Speed"].get("value") != "0":
            items["Motor Speed"].set("value", "360")
    return configuration


LAMP_PINS = range(16, 22)
NO_ACKNOWLEDGEMENT = "SystemMonitor::Did not receive an ACK message from the remote indicator!"


def sound_log(board):
    """The calls of the simulated sound tools so far, one line each."""
    try:
        return board.read("/simulation/sound.log").splitlines()
    except FileNotFoundError:
        return []


def lit_pins(board):
    """The pins of port D whose lamp LEDs are lit."""
    return [pin for pin in LAMP_PINS if board.read("/sys/class/gpio/pioD%d/value" % pin).strip() == "1"]


def rows(path):
    with open(path, "rb") as data:
        text = data.read().decode("utf-8")
    lines = text.split("\r\n")
    assert lines[-1] == "", "every line ends with CR LF"
    return [line.split(",") for line in lines[1:-1]]


class ContinuousMeasurement(harness.AnalyzerTestCase):
    def data_file(self, suffix):
        found = glob.glob(os.path.join(self.board.path("/mnt/data"), "*_" + suffix))
        self.assertEqual(1, len(found), "one %s file: %s" % (suffix, found))
        return found[0]

    def measurement_rows(self):
        found = glob.glob(os.path.join(self.board.path("/mnt/data"), "*_measurement.csv"))
        if not found:
            return 0
        with open(found[0], "rb") as data:
            return max(0, data.read().count(b"\r\n") - 1)

    def test_two_cycles_give_the_known_result_in_the_data_files(self):
        analyzer = self.start(short_cycle_configuration(), environment=harness.SHORT_PAUSES)
        # The lamp starts with the normal colours (code 1), its sound unmuted and loud, and silent.
        analyzer.wait_for_entry("Changing to IDLE_STATE State for - RemoteIndicatorControl", timeout=60)
        self.assertEqual(["amixer|set|-q|Output Mixer HiFi|unmute|", "amixer|set|-q|Master|95%,95%|"],
                         sound_log(self.board)[:2])
        self.assertEqual([], [line for line in sound_log(self.board) if line.startswith("aplay|")])
        self.assertEqual({"out"}, {self.board.read("/sys/class/gpio/pioD%d/direction" % pin).strip()
                                   for pin in LAMP_PINS})
        self.assertEqual([17, 18], lit_pins(self.board))

        # Each cycle takes about 13 s.
        analyzer.wait_for(lambda lines: self.measurement_rows() >= 2, timeout=180, what="two measurement rows")
        # 516.21171 mg/L is above the alarm level: blue analyzer, red water, and the alarm over and over.
        self.assertEqual([17, 20], lit_pins(self.board))
        plays = [line for line in sound_log(self.board) if line.startswith("aplay|")]
        self.assertGreaterEqual(len(plays), 2)
        self.assertEqual({"aplay|-q|%s|" % self.board.path("/usr/share/vetra/bin/alarm.wav")}, set(plays))
        self.assertNotIn(NO_ACKNOWLEDGEMENT, analyzer.entries())
        analyzer.stop()

        measured = rows(self.data_file("measurement.csv"))
        # Absorbance, chlorine, dark, reference and sample counts, index.
        self.assertEqual(
            ["0.301030", "516.211710", "1000.000000", "2001000.000000", "1001000.000000", "1"], measured[0][2:8]
        )
        self.assertEqual(
            ["0.301030", "516.211710", "1000.000000", "2000000.000000", "1000500.000000", "2"], measured[1][2:8]
        )

        statuses = [row[2] for row in rows(self.data_file("status.csv"))]
        # The second cycle starts its LED where the first one's reference step left it.
        self.assertIn("LED Adjustment Results: LED DutyCycle = 50.000000%% and LED Adjust Time = 800ms", statuses)
        self.assertIn("LED Adjustment Results: LED DutyCycle = 49.975000%% and LED Adjust Time = 800ms", statuses)
        ends = [text for text in statuses if text.startswith("End of Measurement Cycle")]
        self.assertGreaterEqual(len(ends), 2)
        self.assertEqual(
            "End of Measurement Cycle: LED DutyCycle = 49.975000%% and LED Adjust Time = 800ms", ends[0]
        )
        first = statuses[: statuses.index(ends[0]) + 1]
        self.assertEqual("Executing Verify Flag (Home Poisition) Step", first[0])
        self.assertEqual("Waiting for Next Measurement Initiation", first[-2])
        self.assertEqual(19, len([text for text in first if text.startswith("Executing ")]))

        # No GUI listens: every text for it is logged as not sent, and measuring went on regardless.
        not_sent = analyzer.entries().count("UserInterfaceDataControl::SendStringToGUI :: Failed to send message to GUI.")
        self.assertGreaterEqual(not_sent, len(first) + 1)

        dark = [row for row in rows(self.data_file("measurementstep.csv")) if row[3] == DARK_STEP]
        self.assertGreaterEqual(len(dark), 5)
        self.assertEqual({"1000"}, {row[2] for row in dark})
        self.assertEqual("0", dark[0][5])


if __name__ == "__main__":
    unittest.main()
