#!/usr/bin/env python3
"""tarvelo at rest beside its floor: wake-ups and file-system calls a second, per state.

The floor (bench/rest/floor.cpp) is a bare Qt window whose label shows the
time, updated at the start of each second. For each state the program and
the floor are started side by side and measured over the same windows:

  not connected        the window as it starts, no link;
  connected idle       a TCP link up to a device that says nothing
                       (127.108.0.1, port 4196, played by this script);
  TCP being rebuilt    that device closed the connection and refuses new
                       ones, so the program tries again after its pauses;
  serial missing       a serial link to a pseudo-terminal, opened by a name
                       of its own (a symbolic link, as udev makes), that went
                       away with its name, so the program opens it again by
                       that name about once a second.

The program is brought into each state through its own controls by the
drive module (bench/drive/drive.cpp, preloaded); it runs from a copy in a
temporary folder whose 123.ini holds the device's address.

The drive module also notes, at each change of the clock's text, how far
into the second of the system's clock it came (goal: within 20 ms).

Wake-ups: voluntary context switches of all threads (/proc), a second.
File-system calls: the calls that name a file, and the syncs, counted by
strace over a window of their own (strace is not attached during the
wake-up windows).
"""

import argparse
import re
import os
import socket
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import procfigures as pf  # noqa: E402

HOST = "127.108.0.1"
PORT = 4196
NETWORK_STEPS = "click:网络;click:连接And断开连接"

GOAL_WAKEUP_MARGIN = 0.5
GOAL_WAKEUP_MARGIN_SERIAL = 1.5


class Device:
    """The head's side: a listener that takes the program's connection and
    says nothing."""

    def __init__(self):
        self.listener = socket.create_server((HOST, PORT), reuse_port=False)
        self.listener.settimeout(10)
        self.connection = None

    def accept(self):
        self.connection, _ = self.listener.accept()

    def go_away(self):
        """The connection closed and nothing listening any more."""
        self.connection.close()
        self.listener.close()
        self.connection = self.listener = None

    def close(self):
        for s in (self.connection, self.listener):
            if s:
                s.close()


CLOCK_LINE = re.compile(r"(\d+)\.(\d{3}) tarvelo\.bench\.drive: clock \+(\d+) ms")
GOAL_CLOCK_MS = 20


def clock_lateness(measured, since):
    """How far into its second each new clock text came, ms, from the
    monotonic time `since` (s) on: the rounds, not the start."""
    with open(measured.log_path, "rb") as log:
        text = log.read().decode(errors="replace")
    return [int(m.group(3)) for m in CLOCK_LINE.finditer(text)
            if int(m.group(1)) + int(m.group(2)) / 1000 >= since]


def program_environment(platform, drive, steps):
    env = pf.platform_environment(platform, drive, steps)
    env["TARVELO_BENCH_CLOCK"] = "1"
    return env


def bring_up(state, program, drive, platform, workdir, timeout_s, keep):
    """Starts the program in that state; what is to be ended or closed at
    the end goes into keep, also when bringing it up fails."""
    if state in ("connected idle", "TCP being rebuilt"):
        device = Device()
        keep.append(device)
        env = program_environment(platform, drive, NETWORK_STEPS)
        measured = pf.Measured([program], workdir, env, "tarvelo")
        keep.append(measured)
        measured.wait_for("driven", timeout_s)
        device.accept()
        if state == "TCP being rebuilt":
            time.sleep(0.5)
            device.go_away()
    elif state == "serial missing":
        # A name of its own for the device, as udev gives one: a lock file
        # of another program on the same terminal's name cannot meet it.
        master, slave = os.openpty()
        tty.setraw(slave)
        name = os.path.join(workdir, f"tarvelo-bench-head-{os.getpid()}")
        os.symlink(os.ttyname(slave), name)
        env = program_environment(platform, drive,
                                      f"edit:ComboComm={name};click:连接And断开连接")
        measured = pf.Measured([program], workdir, env, "tarvelo")
        keep.append(measured)
        measured.wait_for("driven", timeout_s)
        time.sleep(0.5)
        # The device goes away with its name.
        os.unlink(name)
        os.close(slave)
        os.close(master)
    else:
        env = program_environment(platform, drive, "")
        measured = pf.Measured([program], workdir, env, "tarvelo")
        keep.append(measured)
        measured.wait_for("driven", timeout_s)
    return measured


def measure_state(state, args, workdir):
    folder = os.path.join(workdir, state.replace(" ", "-"))
    os.mkdir(folder)
    program = pf.copy_program(folder, args.program, HOST)
    keep = []
    try:
        floor = pf.Measured([args.floor], folder, pf.platform_environment(args.platform), "floor")
        keep.append(floor)
        measured = bring_up(state, program, args.drive, args.platform, folder, args.timeout,
                            keep)
        time.sleep(args.settle)
        measured_from = time.monotonic()
        rounds = []
        for _ in range(args.rounds):
            window = pf.CounterWindow([measured, floor])
            time.sleep(args.seconds)
            counters = window.close()
            calls = pf.file_calls([measured, floor], args.strace_seconds, folder)
            if not (measured.alive() and floor.alive()):
                raise pf.RunFailed("a measured process ended")
            rounds.append((counters, calls))
        return rounds, clock_lateness(measured, measured_from)
    finally:
        for k in keep:
            k.end() if isinstance(k, pf.Measured) else k.close()


def report(state, measured):
    rounds, lateness = measured
    wake = {n: [r[0][n]["wakeups"] for r in rounds] for n in ("tarvelo", "floor")}
    calls = {n: [sum(r[1][n].values()) for r in rounds] for n in ("tarvelo", "floor")}
    syncs = [sum(v for c, v in r[1]["tarvelo"].items() if c in pf.SYNC_CALLS) for r in rounds]
    margin = GOAL_WAKEUP_MARGIN_SERIAL if state == "serial missing" else GOAL_WAKEUP_MARGIN
    over = pf.spread(wake["tarvelo"])[1] - pf.spread(wake["floor"])[1]
    threads = rounds[-1][0]["tarvelo"]["threads"]
    print(f"  {state:<19} wake-ups   {pf.spread_text(wake['tarvelo'])}   "
          f"{pf.spread_text(wake['floor'])}   {over:+5.1f}   within {margin} of the floor, "
          f"{pf.verdict(over <= margin)} ({threads} threads)")
    calls_goal = ("no sync, " + pf.verdict(max(syncs) == 0) if state == "serial missing"
                  else "0, " + pf.verdict(max(calls["tarvelo"]) == 0))
    print(f"  {'':<19} file calls {pf.spread_text(calls['tarvelo'])}   "
          f"{pf.spread_text(calls['floor'])}           {calls_goal}")
    names = sorted({c for r in rounds for c in r[1]["tarvelo"]})
    if names:
        detail = ", ".join(f"{c} {sum(r[1]['tarvelo'].get(c, 0) for r in rounds) / len(rounds):.1f}"
                           for c in names)
        print(f"  {'':<19}            tarvelo's, mean a second: {detail}")
    if lateness:
        late = pf.spread(lateness)
        print(f"  {'':<19} clock's new text, ms into its second: {late[0]:.0f} {late[1]:.0f} "
              f"{late[2]:.0f} over {len(lateness)} seconds, within {GOAL_CLOCK_MS} ms, "
              f"{pf.verdict(late[2] <= GOAL_CLOCK_MS)}")


STATES = ("not connected", "connected idle", "TCP being rebuilt", "serial missing")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the tarvelo executable")
    parser.add_argument("floor", help="the floor program (tarvelo-bench-restfloor)")
    parser.add_argument("drive", help="the drive module (libtarvelo-bench-drive.so)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per state (default 5)")
    parser.add_argument("--seconds", type=float, default=10,
                        help="length of a round's wake-up window, s (default 10)")
    parser.add_argument("--strace-seconds", type=float, default=5,
                        help="length of a round's file-call window, s (default 5)")
    parser.add_argument("--settle", type=float, default=3,
                        help="wait once the state is reached, s (default 3)")
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--platform", choices=("offscreen", "xcb"),
                        default="xcb" if os.environ.get("DISPLAY") else "offscreen")
    parser.add_argument("--only", action="append", choices=STATES,
                        help="measure this state only (may be given more than once)")
    return parser.parse_args()


def main():
    args = parse_arguments()
    args.program, args.floor, args.drive = (os.path.abspath(p) for p in
                                            (args.program, args.floor, args.drive))
    states = args.only or STATES
    print(f"tarvelo at rest beside its floor: {args.rounds} rounds per state of "
          f"{args.seconds:g} s (wake-ups) and {args.strace_seconds:g} s (file calls), "
          f"platform {args.platform}, {os.cpu_count()} processors, "
          f"load {os.getloadavg()[0]:.1f}")
    print(f"  a second, min median max     tarvelo                floor          "
          f"over    goal")
    all_measured = True
    with pf.temporary_folder() as workdir:
        for state in states:
            try:
                report(state, measure_state(state, args, workdir))
                sys.stdout.flush()
            except (pf.RunFailed, OSError) as failure:
                sys.stdout.flush()
                print(f"  {state}: not measured: {failure}", file=sys.stderr, flush=True)
                all_measured = False
    print(f"load {os.getloadavg()[0]:.1f} after")
    return 0 if all_measured else 1


if __name__ == "__main__":
    sys.exit(main())
