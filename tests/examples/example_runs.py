"""What the tests of the example host share: how a test fails, and how it
runs the example quietly (the library's own lines dropped)."""

import os
import subprocess
import sys


def fail(msg):
    print("FAIL:", msg)
    sys.exit(1)


def run(example, *args):
    env = dict(os.environ)
    env.pop("VORN_EXAMPLE_VERBOSE", None)
    return subprocess.run([example, *args], capture_output=True, text=True, errors="replace", env=env)
