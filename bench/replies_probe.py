#!/usr/bin/env python3
"""tarvelo under replies beside a bare reader: processor time a second.

The program is connected to a head played by this script, which sends it
pan position replies (FF 01 00 59 23 28 A5, 90 degrees), each one a chunk
that the program decodes and shows in its log panel and journal. Beside it,
in the same run and with the same bytes written at the same moments, the
floor: a bare Qt reader (bench/replies/reader.cpp) that reads each chunk and
drops it. Loads:

  line rate, tcp       a head answering at the full 9600 bit/s: one 7-byte
                       reply every 70/9600 s (about 137 a second), each
                       written on its own over loopback TCP (TCP_NODELAY);
  line rate, serial    the same over a pseudo-terminal (the program gathers
                       the serial bytes for three 10 ms ticks, the reader
                       takes them as they come);
  flood, tcp           1 MB/s of replies in writes of about 1 KiB (146
                       replies) over TCP, about a thousand chunks a second.

Processor time: user and system time of all threads of each process
(/proc/PID/task/*/schedstat) over each round, in % of one processor. The
program runs from a copy in a temporary folder; the drive module
(bench/drive/drive.cpp, preloaded) connects it through its own controls.
"""

import argparse
import os
import socket
import sys
import time
import tty

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import procfigures as pf  # noqa: E402

HOST = "127.108.0.2"
PORT = 4196
REPLY = bytes.fromhex("FF 01 00 59 23 28 A5")
LINE_RATE_INTERVAL = len(REPLY) * 10 / 9600  # 8N1: ten bits a byte

GOAL_LINE_RATE_PERCENT = 1.0
GOAL_FLOOD_RATIO = 3.0


def listen():
    listener = socket.create_server((HOST, PORT))
    listener.settimeout(10)
    return listener


def accept(listener):
    connection, _ = listener.accept()
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return connection


class Ends:
    """The two far ends the same bytes go to, and what is to be closed."""

    def __init__(self):
        self.fds = []
        self.closers = []

    def write(self, data):
        for fd in self.fds:
            view = memoryview(data)
            while view:
                view = view[os.write(fd, view):]

    def close(self):
        for close in reversed(self.closers):
            close()


def connect_tcp(args, folder, keep, ends):
    listener = listen()
    keep.append(listener)
    env = pf.platform_environment(args.platform, args.drive, "click:网络;click:连接And断开连接")
    program = pf.Measured([pf.copy_program(folder, args.program, HOST)], folder, env, "tarvelo")
    keep.append(program)
    program.wait_for("driven", args.timeout)
    window_end = accept(listener)
    reader = pf.Measured([args.reader, "tcp", HOST, str(PORT)], folder,
                         pf.platform_environment("offscreen"), "reader")
    keep.append(reader)
    reader_end = accept(listener)
    for s in (window_end, reader_end):
        keep.append(s)
        ends.fds.append(s.fileno())
    return program, reader


def connect_serial(args, folder, keep, ends):
    names = []
    for who in ("tarvelo", "reader"):
        master, slave = os.openpty()
        tty.setraw(slave)
        name = os.path.join(folder, f"tarvelo-bench-{who}-{os.getpid()}")
        os.symlink(os.ttyname(slave), name)
        names.append(name)
        ends.fds.append(master)
        ends.closers += [lambda fd=master: os.close(fd), lambda fd=slave: os.close(fd)]
    env = pf.platform_environment(args.platform, args.drive,
                                  f"edit:ComboComm={names[0]};click:连接And断开连接")
    program = pf.Measured([pf.copy_program(folder, args.program, HOST)], folder, env, "tarvelo")
    keep.append(program)
    program.wait_for("driven", args.timeout)
    reader = pf.Measured([args.reader, "serial", names[1]], folder,
                         pf.platform_environment("offscreen"), "reader")
    keep.append(reader)
    time.sleep(0.5)
    # What the terminals echo or the program sends is not read back; keep
    # their input from filling up.
    return program, reader


def feed(ends, chunk, interval, seconds):
    """Writes chunk every interval for seconds, on a schedule of absolute times."""
    start = time.monotonic()
    count = 0
    while True:
        due = start + count * interval
        if due - start >= seconds:
            return count
        pause = due - time.monotonic()
        if pause > 0:
            time.sleep(pause)
        ends.write(chunk)
        count += 1


LOADS = {
    "line rate, tcp": ("tcp", REPLY, LINE_RATE_INTERVAL),
    "line rate, serial": ("serial", REPLY, LINE_RATE_INTERVAL),
    "flood, tcp": ("tcp", REPLY * (1024 // len(REPLY)), (1024 // len(REPLY)) * len(REPLY) / 1e6),
}


def measure_load(name, args, workdir):
    transport, chunk, interval = LOADS[name]
    folder = os.path.join(workdir, name.replace(",", "").replace(" ", "-"))
    os.mkdir(folder)
    keep, ends = [], Ends()
    try:
        connect = connect_tcp if transport == "tcp" else connect_serial
        program, reader = connect(args, folder, keep, ends)
        feed(ends, chunk, interval, args.warmup)
        rounds = []
        for _ in range(args.rounds):
            window = pf.CounterWindow([program, reader])
            written = feed(ends, chunk, interval, args.seconds)
            counters = window.close()
            if not (program.alive() and reader.alive()):
                raise pf.RunFailed("a measured process ended")
            rounds.append((counters, written * len(chunk) / args.seconds))
        return rounds
    finally:
        ends.close()
        for k in reversed(keep):
            k.end() if isinstance(k, pf.Measured) else k.close()


def report(name, rounds):
    cpu = {n: [r[0][n]["cpu"] for r in rounds] for n in ("tarvelo", "reader")}
    rate = sum(r[1] for r in rounds) / len(rounds)
    median = pf.spread(cpu["tarvelo"])[1]
    ratio = median / max(pf.spread(cpu["reader"])[1], 1e-9)
    if name.startswith("line rate"):
        goal = f"<= {GOAL_LINE_RATE_PERCENT:g} %, {pf.verdict(median <= GOAL_LINE_RATE_PERCENT)}"
    else:
        goal = f"<= {GOAL_FLOOD_RATIO:g} x reader, {pf.verdict(ratio <= GOAL_FLOOD_RATIO)}"
    print(f"  {name:<18} {pf.spread_text(cpu['tarvelo'], 2)}   {pf.spread_text(cpu['reader'], 2)}"
          f"   {ratio:6.1f} x   {goal}   ({rate / 1000:.1f} kB/s written)")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", help="the tarvelo executable")
    parser.add_argument("reader", help="the bare reader (tarvelo-bench-reader)")
    parser.add_argument("drive", help="the drive module (libtarvelo-bench-drive.so)")
    parser.add_argument("--rounds", type=int, default=5, help="rounds per load (default 5)")
    parser.add_argument("--seconds", type=float, default=5, help="length of a round, s")
    parser.add_argument("--warmup", type=float, default=2, help="unmeasured load first, s")
    parser.add_argument("--timeout", type=float, default=20)
    parser.add_argument("--platform", choices=("offscreen", "xcb"),
                        default="xcb" if os.environ.get("DISPLAY") else "offscreen")
    parser.add_argument("--only", action="append", choices=tuple(LOADS),
                        help="measure this load only (may be given more than once)")
    return parser.parse_args()


def main():
    args = parse_arguments()
    args.program, args.reader, args.drive = (os.path.abspath(p) for p in
                                             (args.program, args.reader, args.drive))
    print(f"tarvelo under replies beside a bare reader: {args.rounds} rounds of "
          f"{args.seconds:g} s per load, platform {args.platform}, {os.cpu_count()} processors, "
          f"load {os.getloadavg()[0]:.1f}")
    print(f"  % of a processor, min median max   tarvelo              reader"
          f"            tarvelo / reader")
    all_measured = True
    with pf.temporary_folder() as workdir:
        for name in args.only or LOADS:
            try:
                report(name, measure_load(name, args, workdir))
            except (pf.RunFailed, OSError) as failure:
                print(f"  {name}: not measured: {failure}", file=sys.stderr, flush=True)
                all_measured = False
            sys.stdout.flush()
    print(f"load {os.getloadavg()[0]:.1f} after")
    return 0 if all_measured else 1


if __name__ == "__main__":
    sys.exit(main())
