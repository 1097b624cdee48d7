#!/usr/bin/env python3
"""The extraction rows of the benchmark: every comparison runs its programs in alternating rounds
(ours, the reference, then the other way round), each run on a freshly emptied tmpfs folder, and
prints each program's wall time and every ratio as the median over the rounds with its range.
Under Wine, a run of tkunzip.exe with a bad command line takes part in every round: it is Wine's
own start and end, taken off the Wine times of the same round. scripts/bench.sh sets the
environment:
  TK_DATA (the data and archives), TK_OUT (a tmpfs folder), TK_NATIVE (native tkunzip),
  TK_WINE (the Wine wrapper), TK_BIN (the Win32 programs), TK_ROUNDS.
"""
import os
import shutil
import subprocess
import sys
import time

DATA = os.environ["TK_DATA"]
OUT = os.environ["TK_OUT"]
NATIVE = os.environ["TK_NATIVE"]
WINE = os.environ["TK_WINE"]
BIN = os.environ["TK_BIN"]
ROUNDS = int(os.environ.get("TK_ROUNDS", "5"))


def win(path):
    return "Z:" + path.replace("/", "\\")


def fresh(folders=None):
    shutil.rmtree(OUT, ignore_errors=True)
    os.makedirs(OUT)
    if folders:
        with open(folders) as listing:
            for line in listing:
                line = line.strip()
                if line:
                    os.makedirs(os.path.join(OUT, line.replace("\\", "/")), exist_ok=True)


def run(command, expect=0):
    """Wall seconds of one run."""
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        code = subprocess.call(command, stdout=null, stderr=null)
        t = time.perf_counter() - t0
    if code != expect:
        sys.exit("failed (exit %d): %s" % (code, " ".join(command)))
    return t


def peak_mb(command):
    """Peak resident memory of one run, in MB, as /usr/bin/time reports it (untimed)."""
    fresh()
    report = OUT + ".peak"
    with open(os.devnull, "wb") as null:
        subprocess.call(["/usr/bin/time", "-f", "%M", "-o", report] + command, stdout=null, stderr=null)
    with open(report) as f:
        kb = int(f.read().split()[-1])
    os.remove(report)
    return kb / 1024


def rounds(contenders):
    """contenders: (name, command, expected exit, folders listing or None). Each round runs each
    once, the first one turning each round; returns name -> [seconds]."""
    times = {c[0]: [] for c in contenders}
    for r in range(ROUNDS):
        for k in range(len(contenders)):
            name, command, expect, folders = contenders[(k + r) % len(contenders)]
            fresh(folders)
            times[name].append(run(command, expect))
    fresh()
    return times


def spread(values, fmt="%.3f"):
    v = sorted(values)
    return (fmt + " (" + fmt + "-" + fmt + ")") % (v[len(v) // 2], v[0], v[-1])


def median(values):
    return sorted(values)[len(values) // 2]


def ratio_row(label, ours, ref, ratios, target, limit=None, extra=""):
    met = ""
    if limit is not None:
        met = ": met" if max(ratios) <= limit else (": met at the median" if median(ratios) <= limit else ": missed")
    print("%-34s ours %s s | %s s | ratio %s | %s%s%s" % (label, spread(ours[1]), ref[0] + " " + spread(ref[1]),
                                                        spread(ratios, "%.2f"), target, met, extra))


def system_calls(command):
    """System calls of one run by name, counted by strace (untimed); None without strace."""
    if not shutil.which("strace"):
        return None
    fresh()
    report = OUT + ".strace"
    with open(os.devnull, "wb") as null:
        subprocess.call(["strace", "-f", "-c", "-o", report] + command, stdout=null, stderr=null)
    counts = {}
    with open(report) as f:
        for line in f:
            fields = line.split()
            if len(fields) >= 5 and fields[3].isdigit() and fields[-1] != "total":
                counts[fields[-1]] = int(fields[3])
    os.remove(report)
    return counts


def zipf(name):
    return os.path.join(DATA, name + ".zip")


def main():
    sets = ["small", "mixed", "single"]
    tk_exe = os.path.join(BIN, "tkunzip.exe")
    start = ("start", [WINE, tk_exe], 64, None)

    print("== Native extraction to tmpfs, flat (seconds wall; %d alternating rounds)" % ROUNDS)
    for s in sets:
        ours_cmd = [NATIVE, "-d", OUT, zipf(s)]
        unzip_cmd = ["unzip", "-o", "-qq", "-j", zipf(s), "-d", OUT]
        times = rounds([("ours", ours_cmd, 0, None), ("unzip", unzip_cmd, 0, None)])
        r = [a / b for a, b in zip(times["ours"], times["unzip"])]
        target = "<= 0.4 x" if s != "single" else "no target"
        ratio_row("%s, native tkunzip -d" % s, ("", times["ours"]), ("unzip -o -qq -j", times["unzip"]), r, target,
                  0.4 if s != "single" else None, "; peak %.1f MB (unzip %.1f)" % (peak_mb(ours_cmd),
                                                                                    peak_mb(unzip_cmd)))
        calls = system_calls(ours_cmd), system_calls(unzip_cmd)
        if calls[0] and s != "single":
            print("%-34s system calls: ours %d, of them %d reads; unzip %d, of them %d reads" % (
                "", sum(calls[0].values()), calls[0].get("read", 0), sum(calls[1].values()), calls[1].get("read", 0)))
    for s in ("mixed", "single"):
        times = rounds([("enc", [NATIVE, "-P", "benchpass", "-d", OUT, zipf(s + "-enc")], 0, None),
                           ("plain", [NATIVE, "-d", OUT, zipf(s)], 0, None)])
        r = [a / b for a, b in zip(times["enc"], times["plain"])]
        ratio_row("%s, encrypted, native" % s, ("", times["enc"]), ("plain", times["plain"]), r,
                  "no target: bound by the cipher's serial chain (bare cipher below)")

    print()
    print("== Win32 tkunzip.exe under Wine (seconds wall; Wine's start taken off in each round)")
    starts = []
    for s in sets:
        listing = os.path.join(DATA, s + ".files")
        folders = os.path.join(DATA, s + ".folders")
        times = rounds([("ours", [WINE, tk_exe, "-k", "-d", win(OUT), win(zipf(s))], 0, folders),
                              ("floor", [WINE, os.path.join(BIN, "write_files.exe"), win(listing), win(OUT)], 0,
                               folders), start])
        ours = [a - w for a, w in zip(times["ours"], times["start"])]
        floor = [a - w for a, w in zip(times["floor"], times["start"])]
        r = [a / b for a, b in zip(ours, floor)]
        starts += times["start"]
        if s == "single":  # one file: the floor is a single write, and the run is the decoding
            ratio_row("%s, tkunzip.exe -k -d" % s, ("", ours), ("writing the same file", floor), r, "no target")
        else:
            ratio_row("%s, tkunzip.exe -k -d" % s, ("", ours), ("writing the same files", floor), r, "<= 1.3 x", 1.3)
    for s in sets:
        times = rounds([("wine", [WINE, tk_exe, win(zipf(s))], 0, None),
                           ("native", [NATIVE, zipf(s)], 0, None), start])
        ours = [a - w for a, w in zip(times["wine"], times["start"])]
        starts += times["start"]
        r = [a / b for a, b in zip(ours, times["native"])]
        ratio_row("%s, test only, Wine/native" % s, ("", ours), ("native", times["native"]), r, "<= 1.3 x", 1.3)
    print("%-34s %s s over %d runs (left out of the rows above)" % ("Wine start and end of a program", spread(starts),
                                                                    len(starts)))


if __name__ == "__main__":
    main()
