"""Runs ctypes_example.py against a simulated stage controller on a
pseudo-terminal and checks what it prints and what the controller receives.

usage: ctypes_example_test.py EXAMPLE LIBRARY_DIR [PRELOAD]
PRELOAD is a sanitizer run time the example's interpreter must load first.
"""
import os
import select
import subprocess
import sys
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


def main():
    example, library_dir = sys.argv[1], sys.argv[2]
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

    expected_output = [
        "looking for QD47TW01",
        "serial number: QD47TW01",
        "firmware: FW 2.07",
        "motherboard: MB-C3",
        "steps: 1234",
        "raw reply: b'FW 2.07'",
    ]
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
