"""The command line: what ends the program at once, and what it needs to run."""

import os
import unittest

import harness


class CommandLine(unittest.TestCase):
    def test_version_prints_the_version_and_a_newline(self):
        # Needs no simulation root.
        code, out, err = harness.run_once(["--version"])
        self.assertEqual(0, code)
        self.assertEqual(harness.VERSION + "\n", out)
        self.assertEqual("", err)

    def test_other_arguments_end_the_program_silently(self):
        board = harness.Board()
        self.addCleanup(board.close)
        environment = harness.base_environment()
        environment["SIMULATION_ROOT"] = board.root
        for arguments in (["--help"], ["-v"], ["--version", "&"], ["&", "&"], ["--VERSION"], [""], ["version"]):
            with self.subTest(arguments=arguments):
                code, out, err = harness.run_once(arguments, environment)
                self.assertEqual((0, "", ""), (code, out, err))
        # Nothing was started: the board stays as it was made.
        self.assertEqual([], os.listdir(board.root))

    def test_running_without_a_simulation_root_is_refused_in_one_line(self):
        for arguments in ([], ["&"]):
            with self.subTest(arguments=arguments):
                code, out, err = harness.run_once(arguments)
                self.assertEqual(2, code)
                self.assertEqual("", out)
                self.assertEqual(1, err.count("\n"))
                self.assertTrue(err.endswith("\n"))
                self.assertIn("SIMULATION_ROOT", err)


if __name__ == "__main__":
    unittest.main()
