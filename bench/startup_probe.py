#!/usr/bin/env python3
"""Start-up of tarvelo beside its floor: time to the window shown, to the first tick, peak memory.

The program and the floor (bench/startup/floor.cpp: a bare window of the
program's size with two lines of its Chinese text) are started in turns, in
the same run: each round starts both, the program first in odd rounds and
the floor first in even ones, so that a change in the machine's load falls
on both alike. Each start is measured on the offscreen platform and, where
DISPLAY is set, on X (xcb) as well.

Each process gets the first-expose probe (bench/startup/firstexpose.cpp)
through LD_PRELOAD and has the logging categories tarvelo.bench.expose and
tarvelo.clock switched on. Every line it writes carries the time of the
monotonic clock (QT_MESSAGE_PATTERN "%{time boot}", in ms), the same clock
as the moment this script stamps just before it starts the process. So the
figures are free of the delay of the pipe:

  window shown:      start to the end of the first expose event of its
                     window, which paints the first frame and hands it to
                     the platform (the probe's "first frame" line);
  first clock tick:  start to the first tick of the 100 ms clock timer that
                     both start just before they show their window;
  peak memory:       VmHWM from /proc, read --settle-ms after the first tick.

Then the process is killed. The program runs from a copy in a temporary
folder, so nothing beside the build's executable is touched, and the floor
runs from the same folder. An ordinary start reads the program's three
files, which it writes when it ends; so before the rounds one start of the
program is ended the way a session end ends it (SIGTERM, which it answers
like its exit button), and every measured start reads the files that one
wrote. With --first-start no files are written and each start is a first
one. Killed starts write nothing.
"""

import argparse
import math
import os
import re
import selectors
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

STATE_FILES = ("123.ini", "321.ini", "322.ini")
LINE = re.compile(r"^\s*(\d+)\.(\d{3}) (\S+): (.*)$")
SHOWN = ("tarvelo.bench.expose", "first frame")
TICK = ("tarvelo.clock", "first tick")

# Goals: the program beside the floor, and the program's own bounds.
GOAL_SHOWN_RATIO = 1.2
GOAL_RSS_EXTRA_MB = 8.0
GOAL_TICK_MS = 300.0
GOAL_RSS_MB = 60.0


class RunFailed(Exception):
    pass


def program_environment(platform, probe):
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = platform
    preload = env.get("LD_PRELOAD", "")
    env["LD_PRELOAD"] = f"{probe} {preload}".strip()
    # Only the lines that are wanted; other debug output would only slow the pipe.
    env["QT_LOGGING_RULES"] = ("*.debug=false;tarvelo.clock.debug=true;"
                               "tarvelo.bench.expose.debug=true")
    env["QT_MESSAGE_PATTERN"] = "%{time boot} %{category}: %{message}"
    return env


def copy_into(workdir, program, floor):
    return (shutil.copy2(program, os.path.join(workdir, "tarvelo")),
            shutil.copy2(floor, os.path.join(workdir, "tarvelo-bench-floor")))


def write_state_files(program, workdir, env, timeout_s):
    """One start ended as a session end ends it: it writes the program's three files."""
    process = subprocess.Popen([program], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        read_stamps(process, timeout_s)
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=timeout_s)
    except (RunFailed, subprocess.TimeoutExpired) as failure:
        raise RunFailed(f"the start that writes the files failed: {failure}") from None
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
        process.stderr.close()
    missing = [name for name in STATE_FILES if not os.path.isfile(os.path.join(workdir, name))]
    if missing:
        raise RunFailed(f"the program did not write {', '.join(missing)} when ended")


def read_stamps(process, timeout_s):
    """Reads standard error until the first tick: {(category, message): monotonic ms}."""
    deadline = time.monotonic() + timeout_s
    selector = selectors.DefaultSelector()
    selector.register(process.stderr, selectors.EVENT_READ)
    stamps, pending = {}, b""
    while TICK not in stamps:
        left = deadline - time.monotonic()
        if left <= 0:
            raise RunFailed(f"no first tick within {timeout_s:.0f} s")
        if not selector.select(left):
            continue
        chunk = os.read(process.stderr.fileno(), 65536)
        if not chunk:
            raise RunFailed(f"ended (exit code {process.wait()}) before its first tick")
        pending += chunk
        lines = pending.split(b"\n")
        pending = lines.pop()
        for line in lines:
            match = LINE.match(line.decode(errors="replace"))
            if match:
                key = (match.group(3), match.group(4).strip())
                stamps.setdefault(key, int(match.group(1)) * 1000 + int(match.group(2)))
    return stamps


def peak_resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RunFailed("no VmHWM in /proc status")


def run_once(executable, workdir, env, settle_s, timeout_s):
    """One start: (ms to the window shown, ms to the first tick, peak resident set in MB)."""
    started_ms = time.monotonic_ns() / 1e6
    process = subprocess.Popen([executable], cwd=workdir, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, start_new_session=True)
    try:
        stamps = read_stamps(process, timeout_s)
        if SHOWN not in stamps:
            raise RunFailed("first tick without a first frame: is the probe loaded?")
        # The line's stamp has whole milliseconds, cut off: it cannot lie
        # more than a millisecond before the start.
        if stamps[SHOWN] < started_ms - 1 or stamps[TICK] < started_ms - 1:
            raise RunFailed("stamps before the start: the lines' clock is not the monotonic one")
        time.sleep(settle_s)
        if process.poll() is not None:
            raise RunFailed(f"ended (exit code {process.returncode}) after its first tick")
        peak_mb = peak_resident_kib(process.pid) * 1024 / 1e6
    finally:
        if process.poll() is None:
            # Its own process group, so that nothing it started outlives it.
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        process.stderr.close()
    return stamps[SHOWN] - started_ms, stamps[TICK] - started_ms, peak_mb


def nearest_rank(values, fraction):
    ordered = sorted(values)
    return ordered[max(0, math.ceil(fraction * len(ordered)) - 1)]


def verdict(met):
    return "met" if met else "NOT met"


def spread(values, width=6):
    return (f"{statistics.median(values):{width}.1f} "
            f"[{nearest_rank(values, 0.1):{width}.1f} {nearest_rank(values, 0.9):{width}.1f}]")


def report(platform, rounds, failures, load_before, load_after):
    measured = len(rounds)
    print(f"{platform}: {measured} of {measured + failures} rounds measured, "
          f"load {load_before:.1f} before, {load_after:.1f} after")
    if not rounds:
        return
    prog = {k: [r[0][i] for r in rounds] for i, k in enumerate(("shown", "tick", "rss"))}
    floor = {k: [r[1][i] for r in rounds] for i, k in enumerate(("shown", "tick", "rss"))}
    print(f"  {'median [p10 p90]':<27} {'tarvelo':<22}  {'floor':<22}  "
          f"{'tarvelo / floor':<19}  goal")
    for key, name in (("shown", "window shown, ms"), ("tick", "first clock tick, ms")):
        ratio = statistics.median(prog[key]) / statistics.median(floor[key])
        per_round = [p / f for p, f in zip(prog[key], floor[key])]
        if key == "shown":
            goal = (f"<= {GOAL_SHOWN_RATIO:.2f} x floor, "
                    f"{verdict(ratio <= GOAL_SHOWN_RATIO)}")
        else:
            goal = (f"under {GOAL_TICK_MS:.0f} ms, "
                    f"{verdict(statistics.median(prog[key]) < GOAL_TICK_MS)}")
        print(f"  {name:<27} {spread(prog[key])}  {spread(floor[key])}  "
              f"{ratio:5.2f} x [{nearest_rank(per_round, 0.1):4.2f} "
              f"{nearest_rank(per_round, 0.9):4.2f}]  {goal}")
    extra = statistics.median(prog["rss"]) - statistics.median(floor["rss"])
    per_round = [p - f for p, f in zip(prog["rss"], floor["rss"])]
    met = extra <= GOAL_RSS_EXTRA_MB and statistics.median(prog["rss"]) < GOAL_RSS_MB
    print(f"  {'peak resident memory, MB':<27} {spread(prog['rss'])}  {spread(floor['rss'])}  "
          f"{extra:+5.1f} [{nearest_rank(per_round, 0.1):+5.1f} "
          f"{nearest_rank(per_round, 0.9):+5.1f}]  "
          f"<= floor + {GOAL_RSS_EXTRA_MB:.0f} MB and under {GOAL_RSS_MB:.0f} MB, {verdict(met)}")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the tarvelo executable")
    parser.add_argument("floor", help="the floor program (tarvelo-bench-floor)")
    parser.add_argument("probe", help="the first-expose probe (libtarvelo-bench-expose.so)")
    parser.add_argument("--runs", type=int, default=20,
                        help="measured rounds per platform, each one start of both (default 20)")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured rounds first, to fill the file cache (default 1)")
    parser.add_argument("--settle-ms", type=int, default=500,
                        help="wait after the first tick before reading the peak memory")
    parser.add_argument("--timeout", type=float, default=20.0,
                        help="seconds to wait for the first tick of one start")
    parser.add_argument("--first-start", action="store_true",
                        help="measure first starts, without the program's files")
    parser.add_argument("--platform", action="append", choices=("offscreen", "xcb"),
                        help="measure on this platform only (may be given twice); default "
                             "offscreen, and xcb as well where DISPLAY is set")
    return parser.parse_args()


def main():
    args = parse_arguments()
    for path in (args.program, args.floor):
        if not os.access(path, os.X_OK):
            sys.exit(f"not an executable: {path}")
    if not os.path.isfile(args.probe):
        sys.exit(f"no probe library: {args.probe}")
    if args.runs < 1:
        sys.exit("--runs must be at least 1")
    platforms = args.platform or (["offscreen", "xcb"] if os.environ.get("DISPLAY")
                                  else ["offscreen"])
    probe = os.path.abspath(args.probe)
    print(f"tarvelo start-up beside its floor: {args.runs} rounds per platform after "
          f"{args.warmup} unmeasured, {os.cpu_count()} processors")
    print(f"  tarvelo: {args.program}, "
          + ("first starts, without its files" if args.first_start
             else "reading the files that an ended start wrote"))
    print(f"  floor:   {args.floor}")
    all_measured = True
    with tempfile.TemporaryDirectory(prefix="tarvelo-bench-") as workdir:
        program, floor = copy_into(workdir, args.program, args.floor)
        if not args.first_start:
            try:
                write_state_files(program, workdir, program_environment(platforms[0], probe),
                                  args.timeout)
            except RunFailed as failure:
                sys.exit(f"startup_probe.py: {failure}")
        for platform in platforms:
            env = program_environment(platform, probe)
            rounds, failures = [], 0
            load_before = os.getloadavg()[0]
            for index in range(args.warmup + args.runs):
                order = (program, floor) if index % 2 == 0 else (floor, program)
                figures = {}
                for executable in order:
                    try:
                        figures[executable] = run_once(executable, workdir, env,
                                                       args.settle_ms / 1000, args.timeout)
                    except RunFailed as failure:
                        print(f"  {platform} round {index + 1}, "
                              f"{os.path.basename(executable)}: {failure}", file=sys.stderr)
                        break
                if index < args.warmup:
                    continue
                if len(figures) == 2:
                    rounds.append((figures[program], figures[floor]))
                else:
                    failures += 1
            report(platform, rounds, failures, load_before, os.getloadavg()[0])
            all_measured = all_measured and bool(rounds)
    return 0 if all_measured else 1


if __name__ == "__main__":
    sys.exit(main())
