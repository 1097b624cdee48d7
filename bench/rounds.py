#!/usr/bin/env python3
"""The extraction rows of the benchmark: every comparison runs its programs in alternating rounds
(ours, the reference, then the other way round), each run on a freshly emptied tmpfs folder, and
prints each program's wall time and every ratio as the median over the rounds with its range.
Under Wine, a whole run of tkunzip.exe on a one-entry archive takes part in every round: Wine's
start and end of a program that does what a run does (its owner window and hook included), taken
off the Wine times of the same round. Beside each Wine row stand the Wine server requests of one
run of each program, which load does not change (counted beforehand: --count).
scripts/bench.sh sets the environment:
  TK_DATA (the data and archives), TK_OUT (a tmpfs folder), TK_NATIVE (native tkunzip),
  TK_WINE (the Wine wrapper), TK_BIN (the Win32 programs), TK_ROUNDS, TK_COUNTS (the counts made
  by server_requests.py --table, optional).
    rounds.py                 the rows
    rounds.py --count FILE    runs each Wine program of the rows once, writing "KEY UNIXPID" lines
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
ROUNDS = int(os.environ.get("TK_ROUNDS", "7"))
COUNTS = {}
if os.environ.get("TK_COUNTS") and os.path.exists(os.environ["TK_COUNTS"]):
    import json
    with open(os.environ["TK_COUNTS"]) as f:
        COUNTS = json.load(f)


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
    """Wall seconds of one run, less the time a program reports as "untimed setup SECONDS s" on its
    standard error (the floor's mapping of the archive and its output block, bench/write_files.cpp)."""
    with open(os.devnull, "wb") as null:
        t0 = time.perf_counter()
        process = subprocess.run(command, stdout=null, stderr=subprocess.PIPE)
        t = time.perf_counter() - t0
    if process.returncode != expect:
        sys.exit("failed (exit %d): %s" % (process.returncode, " ".join(command)))
    for line in process.stderr.decode("latin-1").splitlines():
        if line.startswith("untimed setup ") and line.endswith(" s"):
            t -= float(line.split()[2])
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


def requests(*keys):
    """The counted server requests of the keys' runs, as a tail for a row."""
    shown = []
    for label, key in keys:
        c = COUNTS.get(key)
        shown.append("%s %s" % (label, "%d" % c["total"] if c else "-"))
    return "; server requests: " + ", ".join(shown) if COUNTS else ""


def wine_rows():
    """(key, command, folders listing, expected exit) of every Wine run the rows time."""
    tk_exe = os.path.join(BIN, "tkunzip.exe")
    writer = os.path.join(BIN, "write_files.exe")
    runs = [("start -k -d", [WINE, tk_exe, "-k", "-d", win(OUT), win(zipf("one"))], None),
            ("start -d", [WINE, tk_exe, "-d", win(OUT), win(zipf("one"))], None),
            ("start test", [WINE, tk_exe, win(zipf("one"))], None),
            ("start floor", [WINE, writer, win(os.path.join(DATA, "one.files")), win(OUT), win(zipf("one"))], None)]
    for s in ("small", "mixed"):
        folders = os.path.join(DATA, s + ".folders")
        runs.append(("tkunzip -k -d " + s, [WINE, tk_exe, "-k", "-d", win(OUT), win(zipf(s))], folders))
        runs.append(("floor " + s, [WINE, writer, win(os.path.join(DATA, s + ".files")), win(OUT), win(zipf(s))],
                     folders))
    for s in ("files1000", "mixed", "single"):
        listing = os.path.join(DATA, s + (".flat.files" if s == "mixed" else ".files"))
        runs.append(("tkunzip -d " + s, [WINE, tk_exe, "-d", win(OUT), win(zipf(s))], None))
        runs.append(("floor flat " + s, [WINE, writer, win(listing), win(OUT), win(zipf(s))], None))
    for s in ("small", "mixed", "single"):
        runs.append(("tkunzip test " + s, [WINE, tk_exe, win(zipf(s))], None))
    return {key: (command, folders) for key, command, folders in runs}


def count(path):
    """Runs each Wine program of the rows once, untimed, and notes the Unix pid of its loader."""
    with open(path, "w") as out, open(os.devnull, "wb") as null:
        for key, (command, folders) in wine_rows().items():
            fresh(folders)
            process = subprocess.Popen(command, stdout=null, stderr=null)
            process.wait()
            out.write("%s %d\n" % (key.replace(" ", "_"), process.pid))
    fresh()


def wine_ratio(label, ours_key, ref_key, ref_label, start_key, target, limit):
    """A row of tkunzip.exe against the floor; each less its own start, a one-entry run of the same
    program (the floor's program loads no user32, so its start is the shorter)."""
    runs = wine_rows()
    contenders = [("ours",) + (runs[ours_key][0], 0, runs[ours_key][1]),
                  ("ref",) + (runs[ref_key][0], 0, runs[ref_key][1]),
                  ("start",) + (runs[start_key][0], 0, None),
                  ("floor start",) + (runs["start floor"][0], 0, None)]
    times = rounds(contenders)
    ours = [a - w for a, w in zip(times["ours"], times["start"])]
    ref = [a - w for a, w in zip(times["ref"], times["floor start"])]
    r = [a / b for a, b in zip(ours, ref)]
    ratio_row(label, ("", ours), (ref_label, ref), r, target, limit,
              requests(("ours", ours_key.replace(" ", "_")), ("reference", ref_key.replace(" ", "_"))))
    return times["start"], times["floor start"]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--count":
        count(sys.argv[2])
        return
    sets = ["small", "mixed", "single"]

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
        if calls[0]:
            print("%-34s system calls: ours %d (%d reads, %d newfstatat); unzip %d (%d reads, %d newfstatat)" % (
                "", sum(calls[0].values()), calls[0].get("read", 0), calls[0].get("newfstatat", 0),
                sum(calls[1].values()), calls[1].get("read", 0), calls[1].get("newfstatat", 0)))
    for s in ("mixed", "single"):
        times = rounds([("enc", [NATIVE, "-P", "benchpass", "-d", OUT, zipf(s + "-enc")], 0, None),
                           ("plain", [NATIVE, "-d", OUT, zipf(s)], 0, None)])
        r = [a / b for a, b in zip(times["enc"], times["plain"])]
        ratio_row("%s, encrypted, native" % s, ("", times["enc"]), ("plain", times["plain"]), r,
                  "no target: bound by the cipher's serial chain (bare cipher below)")

    print()
    print("== Win32 tkunzip.exe under Wine (seconds wall; %d alternating rounds; a whole run on a one-entry" % ROUNDS)
    print("   archive, Wine's start and end, taken off in each round). The floor creates the same files, writes")
    print("   their bytes from a static buffer and decodes the archive's deflated streams with libdeflate (i686),")
    print("   what no extractor can avoid.")
    starts = {"start -k -d": [], "start -d": [], "start test": [], "start floor": []}
    for s in ("small", "mixed"):
        ours_start, floor_start = wine_ratio("%s, tkunzip.exe -k -d, folders" % s, "tkunzip -k -d " + s, "floor " + s,
                                             "writing the same files, libdeflate decoding", "start -k -d", "<= 1.3 x", 1.3)
        starts["start -k -d"] += ours_start
        starts["start floor"] += floor_start
    for s in ("files1000", "mixed", "single"):
        target, limit = ("<= 1.3 x", 1.3) if s != "single" else ("no target", None)
        ours_start, floor_start = wine_ratio("%s, tkunzip.exe -d, flat" % s, "tkunzip -d " + s, "floor flat " + s,
                                             "writing them flat, libdeflate decoding", "start -d", target, limit)
        starts["start -d"] += ours_start
        starts["start floor"] += floor_start
    runs = wine_rows()
    for s in sets:
        times = rounds([("wine", runs["tkunzip test " + s][0], 0, None), ("native", [NATIVE, zipf(s)], 0, None),
                        ("start", runs["start test"][0], 0, None)])
        ours = [a - w for a, w in zip(times["wine"], times["start"])]
        starts["start test"] += times["start"]
        r = [a / b for a, b in zip(ours, times["native"])]
        ratio_row("%s, test only, Wine/native" % s, ("", ours), ("native", times["native"]), r, "<= 1.3 x", 1.3,
                  requests(("Wine", "tkunzip_test_" + s)))
    for key, label in (("start -k -d", "-k -d"), ("start -d", "-d"), ("start test", "test only"),
                       ("start floor", "floor")):
        print("%-34s %s s over %d runs (left out of the rows above)%s" % (
            "Wine start, one-entry run, " + label, spread(starts[key]), len(starts[key]),
            requests(("requests", key.replace(" ", "_")))))


if __name__ == "__main__":
    main()
