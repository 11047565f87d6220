"""Runs the Python example of the stage library's README against a simulated
stage controller on a pseudo-terminal, and checks that it prints what the
README shows and that the controller receives the frames it should.

usage: ctypes_example_test.py README LIBRARY_DIR [PRELOAD]
PRELOAD is a sanitizer run time the example's interpreter must load first.
"""
import os
import re
import select
import subprocess
import sys
import tempfile
import threading

REPLIES = {
    b"#012000000": b"QD47TW01",
    b"#013000000": b"FW 2.07",
    b"#014000000": b"MB-C3",
    b"#020000000": b"1234abc",
}


class SimulatedStage:
    def __init__(self):
        self.master, self.slave = os.openpty()
        self.path = os.ttyname(self.slave)
        self.received = b""
        self.stop = False
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        line = b""
        while not self.stop:
            ready, _, _ = select.select([self.master], [], [], 0.01)
            if not ready:
                continue
            data = os.read(self.master, 256)
            self.received += data
            line += data
            while b"\r\n" in line:
                frame, line = line.split(b"\r\n", 1)
                if frame in REPLIES:
                    os.write(self.master, REPLIES[frame])

    def close(self):
        self.stop = True
        self.thread.join()
        os.close(self.slave)
        os.close(self.master)


def example_and_output(readme):
    """The first python block of the README and the plain block after it."""
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r"```python\n(.*?)```.*?```\n(.*?)```", text, re.S)
    if not found:
        raise SystemExit("no Python example and output in " + readme)
    return found.group(1), found.group(2).splitlines()


def main():
    readme, library_dir = sys.argv[1], sys.argv[2]
    code, expected_output = example_and_output(readme)
    with tempfile.NamedTemporaryFile("w", suffix=".py", delete=False) as f:
        f.write(code)
        example = f.name
    stage = SimulatedStage()
    env = dict(os.environ)
    env["STAGECTL_PORTS"] = stage.path
    env["LD_LIBRARY_PATH"] = library_dir
    if len(sys.argv) > 3 and sys.argv[3]:
        env["LD_PRELOAD"] = sys.argv[3]
        # The interpreter keeps its own objects to the end on purpose.
        env["ASAN_OPTIONS"] = "detect_leaks=0"
    try:
        run = subprocess.run([sys.executable, example], env=env, capture_output=True,
                             text=True, timeout=60)
    finally:
        stage.close()
        os.unlink(example)

    expected_bytes = (b"#012000000\r\n#012000000\r\n#013000000\r\n#014000000\r\n"
                      b"#0011000007\r\n#020000000\r\n#013000000\r\n")
    failures = []
    if run.returncode != 0:
        failures.append("exit status %d\n%s" % (run.returncode, run.stderr))
    if run.stdout.splitlines() != expected_output:
        failures.append("printed:\n%s" % run.stdout)
    if stage.received != expected_bytes:
        failures.append("controller received %r" % stage.received)
    for failure in failures:
        print(failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
