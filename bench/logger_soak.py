#!/usr/bin/env python3
"""Long-run figures of the headless logger, measured on the real program.

  memory  Feeds mode frames into a pseudo-terminal as fast as the logger takes
          them, every frame logged, CSV on standard output; prints the
          logger's resident memory (VmRSS) once 10,000 and once 1,000,000 rows
          have come out.
  wear    Runs the simulator at --rate frames a second for --seconds and the
          logger logging every frame to /dev/null; prints what the logger
          wrote to disk per row (write_bytes of /proc/PID/io, which is the
          journal: the output is a device) and, once the logger has ended,
          the journal's size per row.

Both print one line of "name=value" pairs, for scripts/bench to read:

    bench/logger_soak.py memory [--bin build/bin] [--rows 1000000]
    bench/logger_soak.py wear --rate 3 --seconds 600 [--bin build/bin]

Each run uses a journal of its own in a temporary folder on the disk that
holds the system's temporary folder (it must be a real disk, not tmpfs, for
write_bytes to mean anything).
"""
import argparse
import os
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time


def frame(body):
    """A mode frame on the wire: nine data bytes (0x30 | nibble), CR, LF."""
    return bytes(0x30 | int(c, 16) for c in body) + b"\r\n"


def vm_rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def write_bytes(pid):
    with open("/proc/%d/io" % pid) as f:
        for line in f:
            if line.startswith("write_bytes:"):
                return int(line.split()[1])
    return 0


def journal_rows(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=10)
    try:
        return db.execute("SELECT count(*) FROM rows").fetchone()[0]
    finally:
        db.close()


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def memory(args, work, env):
    master, slave = os.openpty()
    tty = os.ttyname(slave)
    logger = subprocess.Popen([os.path.join(args.bin, "brenmoor5082-log"), "--port", tty, "--interval", "0",
                               "--quiet", "--count", str(args.rows + 10000)],  # still running at the last mark
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, cwd=work)
    # Changing readings, so nothing is skipped as a repeat: 0.000 .. 3.999 V DC AUTO.
    chunk = b"".join(frame("1%04dB00A" % (i % 4000)) for i in range(2000))
    done = threading.Event()

    def feed():
        while not done.is_set():
            try:
                os.write(master, chunk)
            except OSError:
                return

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    marks = {10000: None, args.rows: None}
    rows = 0
    started = time.monotonic()
    try:
        while rows - 1 < args.rows:
            data = logger.stdout.read1(1 << 16)
            if not data:
                break
            rows += data.count(b"\n")
            for mark in marks:
                if marks[mark] is None and rows - 1 >= mark:  # the header line is not a row
                    marks[mark] = vm_rss_kb(logger.pid)
    finally:
        done.set()
        seconds = time.monotonic() - started
        stop(logger)
        os.close(master)
        os.close(slave)
    if any(v is None for v in marks.values()):
        sys.exit("the logger ended after %d rows" % max(0, rows - 1))
    low, high = marks[10000], marks[args.rows]
    print("rss_1e4_kb=%d rss_rows_kb=%d rows=%d growth_kb=%d seconds=%.0f" % (
        low, high, args.rows, high - low, seconds))


def wear(args, work, env):
    sim = subprocess.Popen([os.path.join(args.bin, "metersim"), "--rate", str(args.rate)],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    logger = None
    try:
        tty = sim.stdout.readline().strip()
        # CSV streamed into the null device, through a link whose name gives the format.
        output = os.path.join(work, "null.csv")
        os.symlink("/dev/null", output)
        logger = subprocess.Popen([os.path.join(args.bin, "brenmoor5082-log"), "--port", tty, "--interval", "0",
                                   "--quiet", "--output", output],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, cwd=work)
        journal = os.path.join(work, "data", "brenmoor5082", "journal.sqlite")
        time.sleep(3)  # past start-up: the journal file is made
        rows_before = journal_rows(journal)
        bytes_before = write_bytes(logger.pid)
        time.sleep(args.seconds)
        bytes_after = write_bytes(logger.pid)
        rows_after = journal_rows(journal)
        stop(logger)
        rows_total = journal_rows(journal)
        size = sum(os.path.getsize(journal + suffix) for suffix in ("", "-wal")
                   if os.path.exists(journal + suffix))
    finally:
        if logger:
            stop(logger)
        stop(sim)
    rows = rows_after - rows_before
    print("rate=%s seconds=%d rows=%d write_bytes=%d bytes_per_row=%.0f journal_bytes=%d "
          "journal_rows=%d disk_bytes_per_row=%.1f" % (
              args.rate, args.seconds, rows, bytes_after - bytes_before,
              (bytes_after - bytes_before) / max(1, rows), size, rows_total, size / max(1, rows_total)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("what", choices=("memory", "wear"))
    parser.add_argument("--bin", default=os.path.join(os.path.dirname(__file__), "..", "build", "bin"))
    parser.add_argument("--rows", type=int, default=1000000)
    parser.add_argument("--rate", type=float, default=3)
    parser.add_argument("--seconds", type=int, default=600)
    args = parser.parse_args()
    args.bin = os.path.abspath(args.bin)
    with tempfile.TemporaryDirectory(prefix="logger-soak-", dir="/var/tmp") as work:
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"))
        (memory if args.what == "memory" else wear)(args, work, env)


if __name__ == "__main__":
    main()
