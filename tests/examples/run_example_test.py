#!/usr/bin/env python3
"""Runs scripts/run-example.sh the way a user does, from a directory of their
own with paths relative to it, and with no arguments at all. The script is
copied into a scratch project whose set-up is a no-op, whose `cmake` does
nothing and whose build/vorn_example is the one just built, so that only the
script's own handling of directories and paths is under test.

usage: run_example_test.py EXAMPLE_BINARY SOURCE_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

from example_runs import fail


def executable(path, text):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)


def main():
    example, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "project")
        for d in ("scripts", "build", "examples"):
            os.makedirs(os.path.join(root, d))
        shutil.copy(os.path.join(source, "scripts", "run-example.sh"), os.path.join(root, "scripts"))
        executable(os.path.join(root, "scripts", "setup.sh"), "#!/bin/sh\nexit 0\n")
        os.symlink(example, os.path.join(root, "build", "vorn_example"))
        for name in ("sample_well.vorn", "sample_card.txt"):
            shutil.copy(os.path.join(source, "examples", name), os.path.join(root, "examples"))
        tools = os.path.join(tmp, "bin")
        os.makedirs(tools)
        executable(os.path.join(tools, "cmake"), "#!/bin/sh\nexit 0\n")
        env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
        env.pop("VORN_EXAMPLE_VERBOSE", None)
        script = os.path.join(root, "scripts", "run-example.sh")

        # The user's own directory, a space in its name, files named relative to it.
        caller = os.path.join(tmp, "my wells")
        os.makedirs(caller)
        shutil.copy(os.path.join(source, "examples", "sample_well.vorn"), os.path.join(caller, "w.vorn"))
        shutil.copy(os.path.join(source, "examples", "sample_card.txt"), os.path.join(caller, "card.txt"))
        run = subprocess.run([script, "w.vorn", "card.txt", "out.svg"], cwd=caller, env=env,
                             capture_output=True, text=True, errors="replace")
        if run.returncode != 0:
            fail("with the caller's relative paths the script failed:\n" + run.stdout + run.stderr)
        if not os.path.isfile(os.path.join(caller, "out.svg")):
            fail("the plot was not written where the caller named it; the caller's directory holds "
                 + repr(sorted(os.listdir(caller))))

        # No arguments: the sample well, its card and the plot under build/,
        # wherever the script is started from.
        elsewhere = os.path.join(tmp, "elsewhere")
        os.makedirs(elsewhere)
        run = subprocess.run([script], cwd=elsewhere, env=env, capture_output=True, text=True, errors="replace")
        if run.returncode != 0:
            fail("without arguments the script failed:\n" + run.stdout + run.stderr)
        if not os.path.isfile(os.path.join(root, "build", "cards.svg")):
            fail("without arguments the plot is not in the project's build directory")
        if os.listdir(elsewhere):
            fail("without arguments the script wrote into the caller's directory: %r" % os.listdir(elsewhere))
    print("run-example: ok")


if __name__ == "__main__":
    main()
