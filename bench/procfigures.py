"""What the benchmarks of the program's running cost share: starting a
measured process in a folder of its own, bringing the program into a state
through its controls (bench/drive/drive.cpp, preloaded), and reading its
figures from /proc and strace.

Figures of a process are summed over all its threads: the threads that
exist at the end of a window count what they did since its start (or since
they began, if they began within it).
"""

import os
import re
import shutil
import signal
import statistics
import subprocess
import tempfile
import time


class RunFailed(Exception):
    pass


# The system calls that reach the file system by name, and those that sync.
FILE_CALLS = "%file,fsync,fdatasync,sync,syncfs,msync"
SYNC_CALLS = {"fsync", "fdatasync", "sync", "syncfs", "msync"}


def platform_environment(platform, drive=None, steps=None):
    env = dict(os.environ)
    env["QT_QPA_PLATFORM"] = platform
    if drive:
        env["LD_PRELOAD"] = f"{drive} {env.get('LD_PRELOAD', '')}".strip()
        env["TARVELO_BENCH_DRIVE"] = steps or ""
    env["QT_LOGGING_RULES"] = "*.debug=false;tarvelo.bench.drive.debug=true"
    # Stamped with the monotonic clock, in ms, as time.monotonic() reads it.
    env["QT_MESSAGE_PATTERN"] = "%{time boot} %{category}: %{message}"
    return env


class Measured:
    """One measured process, started in its own process group; its standard
    error goes to a file that wait_for reads."""

    def __init__(self, argv, workdir, env, name):
        self.name = name
        self.log_path = os.path.join(workdir, f"{name}.log")
        self.log = open(self.log_path, "wb")
        self.process = subprocess.Popen(argv, cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.log,
                                        start_new_session=True)
        self.pid = self.process.pid

    def wait_for(self, text, timeout_s):
        deadline = time.monotonic() + timeout_s
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RunFailed(f"{self.name} ended (exit code {self.process.returncode})")
            with open(self.log_path, "rb") as log:
                content = log.read().decode(errors="replace")
            if "tarvelo.bench.drive: failed" in content:
                raise RunFailed(f"{self.name}: {content.strip().splitlines()[-1]}")
            if text in content:
                return
            time.sleep(0.05)
        raise RunFailed(f"{self.name}: no '{text}' within {timeout_s:.0f} s")

    def alive(self):
        return self.process.poll() is None

    def end(self):
        if self.process.poll() is None:
            os.killpg(self.pid, signal.SIGKILL)
        self.process.wait()
        self.log.close()


def task_counters(pid):
    """{thread id: (voluntary context switches, nanoseconds on a processor)}"""
    counters = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                switches = next(int(line.split()[1]) for line in status
                                if line.startswith("voluntary_ctxt_switches:"))
            with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                cpu_ns = int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError, StopIteration):
            continue
        counters[tid] = (switches, cpu_ns)
    return counters


def counter_delta(before, after):
    """(wake-ups, processor seconds, threads) between two readings."""
    wakeups = cpu_ns = 0
    for tid, (switches, ns) in after.items():
        start = before.get(tid, (0, 0))
        wakeups += switches - start[0]
        cpu_ns += ns - start[1]
    return wakeups, cpu_ns / 1e9, len(after)


class CounterWindow:
    """Wake-ups and processor time of several processes over the same window."""

    def __init__(self, processes):
        self.processes = processes
        self.start = time.monotonic()
        self.before = {p.name: task_counters(p.pid) for p in processes}

    def close(self):
        seconds = time.monotonic() - self.start
        result = {}
        for p in self.processes:
            wakeups, cpu_s, threads = counter_delta(self.before[p.name], task_counters(p.pid))
            result[p.name] = {"wakeups": wakeups / seconds, "cpu": 100 * cpu_s / seconds,
                              "threads": threads}
        return result


SUMMARY_ROW = re.compile(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:(\d+)\s+)?(\w+)\s*$")


def start_strace(pid, out_path):
    return subprocess.Popen(["strace", "-f", "-qq", "-c", "-o", out_path, "-e",
                             f"trace={FILE_CALLS}", "-p", str(pid)],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)


def stop_strace(tracer, out_path):
    """{system call: count} from strace's summary."""
    tracer.send_signal(signal.SIGINT)
    tracer.wait(timeout=10)
    calls = {}
    with open(out_path) as summary:
        for line in summary:
            match = SUMMARY_ROW.match(line)
            if match and match.group(3) != "total":
                calls[match.group(3)] = int(match.group(1))
    return calls


def file_calls(processes, seconds, workdir):
    """{name: {system call: calls a second}} of each process over one window."""
    tracers = {}
    for p in processes:
        out = os.path.join(workdir, f"{p.name}.strace")
        tracers[p.name] = (start_strace(p.pid, out), out)
    time.sleep(0.3)  # strace attached to every thread
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return {name: {call: n / elapsed for call, n in stop_strace(tracer, out).items()}
            for name, (tracer, out) in tracers.items()}


def spread(values):
    return min(values), statistics.median(values), max(values)


def spread_text(values, digits=1, width=6):
    low, mid, high = spread(values)
    return f"{low:{width}.{digits}f} {mid:{width}.{digits}f} {high:{width}.{digits}f}"


def verdict(met):
    return "met" if met else "NOT met"


def copy_program(workdir, program, address):
    """The program in a folder of its own, with the device's address in 123.ini."""
    copy = shutil.copy2(program, os.path.join(workdir, "tarvelo"))
    with open(os.path.join(workdir, "123.ini"), "wb") as address_file:
        address_file.write(address.encode("ascii") + b"\r\n")
    return copy


def temporary_folder():
    return tempfile.TemporaryDirectory(prefix="tarvelo-bench-")
