#!/usr/bin/env python3
"""Start-up benchmark of tarvelo: time to the first clock tick and peak memory.

Each run starts the program on the offscreen platform with its clock logging
category switched on, stamps the moment of the start and the moment the
"first tick" line arrives on its standard error, reads the peak resident set
(VmHWM) from /proc, and kills the program. The program writes its files only
when the operator leaves through its exit button, so a killed run leaves
nothing behind; it still runs from a copy in a temporary folder, so that the
files beside the build's executable are never touched. Those of its three
files that lie beside the executable are copied along, so that the start
reads the same schedule as the original would.
"""

import argparse
import math
import os
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

FIRST_TICK = "first tick"
STATE_FILES = ("123.ini", "321.ini", "322.ini")
GOAL_TICK_MS = 300.0
GOAL_RSS_MB = 60.0


class RunFailed(Exception):
    pass


def program_environment():
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = "offscreen"
    # Only the clock's line is wanted; other debug output would only slow the pipe.
    env["QT_LOGGING_RULES"] = "*.debug=false;tarvelo.clock.debug=true"
    env["QT_MESSAGE_PATTERN"] = "%{category}: %{message}"
    return env


def copy_program(program, workdir):
    source_dir = os.path.dirname(os.path.abspath(program))
    for name in STATE_FILES:
        if os.path.isfile(os.path.join(source_dir, name)):
            shutil.copy2(os.path.join(source_dir, name), workdir)
    return shutil.copy2(program, os.path.join(workdir, "tarvelo"))


def wait_for_first_tick(process, timeout_s):
    """Returns the monotonic time (ns) at which the first-tick line arrived."""
    deadline = time.monotonic() + timeout_s
    selector = selectors.DefaultSelector()
    selector.register(process.stderr, selectors.EVENT_READ)
    pending = b""
    while True:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RunFailed(f"no first tick within {timeout_s:.0f} s")
        if not selector.select(left):
            continue
        chunk = os.read(process.stderr.fileno(), 65536)
        arrived = time.monotonic_ns()
        if not chunk:
            raise RunFailed(f"program ended (exit code {process.wait()}) before its first tick")
        pending += chunk
        lines = pending.split(b"\n")
        pending = lines.pop()
        if any(FIRST_TICK in line.decode(errors="replace") for line in lines):
            return arrived


def peak_resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RunFailed("no VmHWM in /proc status")


def run_once(program, workdir, settle_s, timeout_s):
    """One start: (milliseconds to the first tick, peak resident set in MB)."""
    started = time.monotonic_ns()
    process = subprocess.Popen([program], cwd=workdir, env=program_environment(),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        ticked = wait_for_first_tick(process, timeout_s)
        # Let the first showing of the window finish before reading the peak.
        time.sleep(settle_s)
        if process.poll() is not None:
            raise RunFailed(f"program ended (exit code {process.returncode}) after its first tick")
        peak_mb = peak_resident_kib(process.pid) * 1024 / 1e6
    finally:
        if process.poll() is None:
            # Its own process group, so that nothing it started outlives it.
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        process.stderr.close()
    return (ticked - started) / 1e6, peak_mb


def nearest_rank(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def verdict(met):
    return "met" if met else "NOT met"


def report(program, ticks_ms, peaks_mb, failures, runs):
    print(f"tarvelo start-up: {len(ticks_ms)} of {runs} runs measured ({failures} failed), "
          f"{program}")
    if not ticks_ms:
        return
    tick_median = statistics.median(ticks_ms)
    rss_median = statistics.median(peaks_mb)
    print(f"  time to first clock tick: median {tick_median:7.1f} ms"
          f"  p90 {nearest_rank(ticks_ms, 0.9):7.1f} ms"
          f"  min {min(ticks_ms):7.1f} ms  max {max(ticks_ms):7.1f} ms"
          f"   goal: median under {GOAL_TICK_MS:.0f} ms, {verdict(tick_median < GOAL_TICK_MS)}")
    print(f"  peak resident memory:     median {rss_median:7.1f} MB"
          f"  max {max(peaks_mb):7.1f} MB"
          f"   goal: median under {GOAL_RSS_MB:.0f} MB, {verdict(rss_median < GOAL_RSS_MB)}")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the tarvelo executable")
    parser.add_argument("--runs", type=int, default=20, help="measured runs (default 20)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured runs first, to fill the file cache (default 1)")
    parser.add_argument("--settle-ms", type=int, default=500,
                        help="wait after the first tick before reading the peak memory")
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="seconds to wait for the first tick of one run")
    return parser.parse_args()


def main():
    args = parse_arguments()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"not an executable: {args.program}")
    if args.runs < 1:
        sys.exit("--runs must be at least 1")
    ticks_ms, peaks_mb, failures = [], [], 0
    with tempfile.TemporaryDirectory(prefix="tarvelo-bench-") as workdir:
        program = copy_program(args.program, workdir)
        for index in range(args.warmup + args.runs):
            try:
                tick_ms, peak_mb = run_once(program, workdir, args.settle_ms / 1000,
                                            args.timeout)
            except RunFailed as failure:
                print(f"  run {index + 1}: {failure}", file=sys.stderr)
                failures += index >= args.warmup
                continue
            if index >= args.warmup:
                ticks_ms.append(tick_ms)
                peaks_mb.append(peak_mb)
    report(args.program, ticks_ms, peaks_mb, failures, args.runs)
    return 0 if ticks_ms else 1


if __name__ == "__main__":
    sys.exit(main())
