#!/usr/bin/env python3
"""Counts the Wine server requests of one process in a log of `wineserver -f -d1` (load does not
change them). A process is named by its Windows process id (as GetProcessId gives it, in hex in
the log) or by the Unix pid of its loader (for a program started from a shell). Its threads are
its first thread (the reply to init_first_thread names pid and tid) and every thread it makes in
itself (new_thread on the current-process handle). Each request is one line "TTTT: name( ...".

    server_requests.py LOG (--pid HEX | --unix-pid N)     prints the total and the commonest
    server_requests.py --table LOG UNIXPIDS SETUPPIDS OUT  writes OUT (JSON): for each key of
        UNIXPIDS ("KEY UNIXPID" lines, from rounds.py --count) and of SETUPPIDS (setup_bench's
        lines "0 LABEL PROGRAM HEXPID", keyed PROGRAM_LABEL) its total and commonest requests, and
        for the latter the Unix pid of the process (for its memory, bench/proc_memory.py)
"""
import collections
import os
import re
import sys

REQUEST = re.compile(r"^([0-9a-f]{4,8}): (\w+)\((?!\) = ) ?(.*)")
REPLY = re.compile(r"^([0-9a-f]{4,8}): (\w+)\(\) = \w+(?: \{(.*))?")
CURRENT_PROCESS = "ffffffff"


def requests_by_process(log):
    """({Windows pid: Counter of request names over its threads}, {Unix pid of a loader: the
    same}, {Windows pid: Unix pid}) of every process in the log. The server hands out thread and process ids again once
    they are free, so the log is read in order and each first thread starts a process of its own;
    a Windows pid that served several processes names the last of them."""
    instance_of = {}  # tid -> index of its process in `processes`
    processes = []  # per process: [Windows pid or None, Counter]
    last_request = {}  # tid -> (name, arguments) of the request awaiting its reply
    unix_process = {}
    unix_pid_of = {}  # index in `processes` -> Unix pid
    by_pid = {}
    with open(log, errors="replace") as lines:
        for line in lines:
            m = REPLY.match(line)
            if not m:
                m = REQUEST.match(line)
                if not m:
                    continue
                tid = int(m.group(1), 16)
                name, arguments = m.group(2), m.group(3)
                last_request[tid] = (name, arguments)
                if name == "init_first_thread":
                    instance_of[tid] = len(processes)
                    processes.append([None, collections.Counter()])
                    u = re.search(r"unix_pid=(\d+)", arguments)
                    if u:
                        unix_process[int(u.group(1))] = instance_of[tid]
                        unix_pid_of[instance_of[tid]] = int(u.group(1))
                if tid in instance_of:
                    processes[instance_of[tid]][1][name] += 1
                continue
            tid = int(m.group(1), 16)
            name, fields = m.group(2), m.group(3) or ""
            asked = last_request.get(tid, ("", ""))
            if name == "init_first_thread" and tid in instance_of:
                p = re.search(r"pid=([0-9a-f]+)", fields)
                if p:
                    processes[instance_of[tid]][0] = int(p.group(1), 16)
                    by_pid[int(p.group(1), 16)] = instance_of[tid]
            elif name == "new_thread" and asked[0] == "new_thread" and "process=%s" % CURRENT_PROCESS in asked[1]:
                t = re.search(r"tid=([0-9a-f]+)", fields)
                if t and tid in instance_of:
                    instance_of[int(t.group(1), 16)] = instance_of[tid]
    return ({pid: processes[i][1] for pid, i in by_pid.items()},
            {u: processes[i][1] for u, i in unix_process.items()},
            {pid: unix_pid_of[i] for pid, i in by_pid.items() if i in unix_pid_of})


def requests_of(log, pid=None, unix_pid=None):
    """Counter of request names made by the threads of one process."""
    by_pid, by_unix_pid, _ = requests_by_process(log)
    if pid is None:
        return by_unix_pid.get(unix_pid, collections.Counter())
    return by_pid.get(pid, collections.Counter())


def summary(counts, top=4):
    common = ", ".join("%s %d" % (n, c) for n, c in counts.most_common(top))
    return "%d requests (%s)" % (sum(counts.values()), common)


def table(log, unix_pids, setup_pids, out):
    import json
    by_pid, by_unix_pid, unix_pid_of = requests_by_process(log)
    result = {}

    def put(key, counts, unix_pid=None):
        if counts:
            result[key] = {"total": sum(counts.values()), "top": counts.most_common(6)}
            if unix_pid:
                result[key]["unix_pid"] = unix_pid

    if os.path.exists(unix_pids):
        for line in open(unix_pids):
            fields = line.split()
            if len(fields) == 2:
                put(fields[0], by_unix_pid.get(int(fields[1])))
    if os.path.exists(setup_pids):
        for line in open(setup_pids):
            fields = line.split()
            if len(fields) == 4:
                pid = int(fields[3], 16)
                put("%s_%s" % (fields[2], fields[1]), by_pid.get(pid), unix_pid_of.get(pid))
    with open(out, "w") as f:
        json.dump(result, f, indent=1)


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "--table":
        table(*sys.argv[2:])
        return
    if len(sys.argv) != 4 or sys.argv[2] not in ("--pid", "--unix-pid"):
        sys.exit(__doc__)
    if sys.argv[2] == "--pid":
        counts = requests_of(sys.argv[1], pid=int(sys.argv[3], 16))
    else:
        counts = requests_of(sys.argv[1], unix_pid=int(sys.argv[3]))
    print(summary(counts, 12))


if __name__ == "__main__":
    main()
