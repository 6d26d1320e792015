"""A remote indicator lamp whose lines the analyzer cannot have: the system measures on, and each result
goes unacknowledged once."""

import unittest

import harness
import test_measurement

ACK_TIMEOUT = 5.0


class Lamp(harness.AnalyzerTestCase):
    def test_without_its_lines_each_result_goes_unacknowledged_once(self):
        self.board.write("/simulation/instrument.conf", "claimed_lines = PD16 PD17 PD18 PD19 PD20 PD21\n")
        analyzer = self.start(test_measurement.short_cycle_configuration(), environment=harness.SHORT_PAUSES)
        analyzer.wait_for_entry("RemoteIndicator::Init Configuring visual or audio failed", timeout=60)
        analyzer.wait_for_entry("RemoteIndicatorControl - Init method failed!", timeout=60)

        delivered = "Data Message (MEASUREMENT_DATA_MESSAGE) : From - MeasurementEngine : To - SystemMonitor"
        results = analyzer.wait_for_entry(delivered, timeout=180, count=2)
        missing = analyzer.wait_for_entry(test_measurement.NO_ACKNOWLEDGEMENT, timeout=60, count=2)
        # Results come about 10 s apart: a second text for one result would fall before the next.
        for result, text in zip(results, missing):
            waited = text.stamp - result.stamp
            print("\nresult to its missing acknowledgement: %.3f s" % waited, flush=True)
            self.assertGreaterEqual(waited, ACK_TIMEOUT)
            self.assertLess(waited, ACK_TIMEOUT + 2.0)


if __name__ == "__main__":
    unittest.main()
