#!/usr/bin/env python3
"""Samples the memory of every process whose command line's first word ends in one of the programs' names, from the kernel's
/proc/PID/status, until it is told to stop (SIGTERM or SIGINT); then writes a line per process:
    UNIXPID RSSANON_PEAK VMHWM       (bytes: the largest RssAnon seen, and the last VmHWM read)
RssAnon is the process's private resident memory (its heaps, stacks and written private pages;
no file or DLL pages), the figure Wine itself gives a process as its own PrivateUsage; under
Wine 8 a process asking about another gets only VmSwap there, which is 0 without swap, hence the
reading from outside. VmHWM is the kernel's own peak of the whole resident set, shared pages of
Wine's libraries included. A sample every 5 ms.
    proc_memory.py OUT PROGRAM...
"""
import os
import signal
import sys
import time


def status(pid):
    fields = {}
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                name, _, value = line.partition(":")
                if name in ("RssAnon", "VmHWM"):
                    fields[name] = int(value.split()[0]) * 1024
    except OSError:
        return None
    return fields


def main():
    out, programs = sys.argv[1], tuple(p.lower() for p in sys.argv[2:])
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    seen = {}  # pid -> (whether it runs the program, when it was first seen)
    peaks = {}  # pid -> [RssAnon peak, VmHWM]
    while not stop:
        for name in os.listdir("/proc"):
            if not name.isdigit():
                continue
            pid = int(name)
            now = time.monotonic()
            match, first_seen = seen.get(pid, (False, now))
            # A new process shows its parent's command line until it executes its own program:
            # one that does not match is looked at again during its first two seconds.
            if not match and now - first_seen < 2:
                try:
                    with open("/proc/%d/cmdline" % pid, "rb") as f:
                        first = f.read().split(b"\0")[0].decode("latin-1").lower()
                    match = first.endswith(programs)
                except OSError:
                    pass
                seen[pid] = (match, first_seen)
            if not match:
                continue
            fields = status(pid)
            if not fields:
                continue
            peak = peaks.setdefault(pid, [0, 0])
            peak[0] = max(peak[0], fields.get("RssAnon", 0))
            peak[1] = max(peak[1], fields.get("VmHWM", 0))
        time.sleep(0.005)
    with open(out, "w") as f:
        for pid, (anon, hwm) in sorted(peaks.items()):
            f.write("%d %d %d\n" % (pid, anon, hwm))


if __name__ == "__main__":
    main()
