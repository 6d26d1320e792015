"""Prints the id of every test of the given module, one a line (module.Class.test_name), so that each
runs as a test of its own and the waiting tests run side by side. Tests that a module imports from
another module are left to that module.

Usage: python3 list_tests.py <module>
"""

import sys
import unittest


def test_ids(suite):
    for test in suite:
        if isinstance(test, unittest.TestSuite):
            yield from test_ids(test)
        else:
            yield test.id()


def main():
    name = sys.argv[1]
    module = __import__(name)
    ids = [test_id for test_id in test_ids(unittest.defaultTestLoader.loadTestsFromModule(module))
           if test_id.startswith(name + ".")]
    if not ids:
        print("list_tests: %s has no tests" % name, file=sys.stderr)
        return 1
    print("\n".join(ids))
    return 0


if __name__ == "__main__":
    sys.exit(main())
