#!/usr/bin/env python3
"""The SETUP.EXE rows of the benchmark, from the times that setup_bench.exe wrote (a line per run:
ROUND LABEL PROGRAM SECONDS) and the Wine server requests counted beforehand (JSON by
server_requests.py --table, keyed PROGRAM_LABEL). Every figure is the median over the rounds with
its range; ratios are taken within each round.
    setup_rows.py TIMES COUNTS [DATA]
The labels the benchmark uses: files1000, mixed, single200 (the products), files1000-log (the
first with /LOG), single100 (with single200, two sizes of one product, from which the fixed cost
is told apart from the cost per byte: fixed = 2 T(100 MiB) - T(200 MiB), within each round),
files500 (every other file of files1000: with it, two sizes of a product of many entries, from
which, with the cost per byte of the same round, the cost per entry is told apart from the fixed
cost; the entries and bytes of both archives are read from DATA), one (the one-entry product: the
fixed costs of both programs, measured directly).
"""
import collections
import json
import os
import sys
import zipfile

MiB = 1 << 20


def spread(values, fmt="%.3f"):
    v = sorted(values)
    return (fmt + " (" + fmt + "-" + fmt + ")") % (v[len(v) // 2], v[0], v[-1])


def median(values):
    return sorted(values)[len(values) // 2]


def verdict(values, limit):
    return ": met" if max(values) <= limit else (": met at the median" if median(values) <= limit else ": missed")


def entries_and_bytes(archive):
    """The files of an archive and their bytes once extracted."""
    with zipfile.ZipFile(archive) as z:
        files = [i for i in z.infolist() if not i.filename.endswith("/")]
    return len(files), sum(i.file_size for i in files)


def main():
    times = collections.defaultdict(dict)  # (label, program) -> {round: seconds}
    for line in open(sys.argv[1]):
        fields = line.split()
        if len(fields) == 4:
            times[(fields[1], fields[2])][int(fields[0])] = float(fields[3])
        elif line.strip() == "failed":
            print("setup_bench: a run failed; the rows below hold the rounds before it")
    counts = {}
    if len(sys.argv) > 2 and os.path.exists(sys.argv[2]):
        counts = json.load(open(sys.argv[2]))

    def series(label, program):
        return times.get((label, program), {})

    def requests(label):
        if not counts:
            return ""
        shown = []
        for program, name in (("setup", "SETUP.EXE"), ("tkunzip", "tkunzip.exe")):
            c = counts.get("%s_%s" % (program, label))
            shown.append("%s %s" % (name, c["total"] if c else "-"))
        c = counts.get("setup_%s" % label)
        top = ", ".join("%s %d" % (n, k) for n, k in c["top"][:4]) if c else ""
        return "\n%-22s server requests: %s%s" % ("", ", ".join(shown), " (SETUP.EXE: %s)" % top if top else "")

    rounds_seen = len(series("-", "start"))
    print("== SETUP.EXE under Wine in a virtual desktop, from OK to the end of its process (the hand-off's start")
    print("   of the main program included), beside the whole run of tkunzip.exe -d on the same archive (its own")
    print("   start included), both flat; %d alternating rounds; seconds, median (range)" % rounds_seen)
    for label, what, limit in (("files1000", "1,000 files", 1.10), ("mixed", "mixed", 1.10),
                               ("single200", "single 200 MiB", 1.10), ("files1000-log", "1,000 files, /LOG", None)):
        s, t = series(label, "setup"), series(label, "tkunzip")
        common = sorted(set(s) & set(t))
        if not common:
            continue
        ratios = [s[r] / t[r] for r in common]
        met = ""
        if limit:
            met = verdict(ratios, limit)
        print("%-22s SETUP.EXE %s | tkunzip.exe %s | ratio %s | %s%s%s" % (
            what, spread([s[r] for r in common]), spread([t[r] for r in common]), spread(ratios, "%.2f"),
            "<= 1.10 x" if limit else "beside the row without /LOG", met, requests(label)))

    s1, s2 = series("single100", "setup"), series("single200", "setup")
    t1, t2 = series("single100", "tkunzip"), series("single200", "tkunzip")
    common = sorted(set(s1) & set(s2) & set(t1) & set(t2))
    if common:
        fixed_s = [2 * s1[r] - s2[r] for r in common]
        fixed_t = [2 * t1[r] - t2[r] for r in common]
        beyond = [a - b for a, b in zip(fixed_s, fixed_t)]
        per_s = [(s2[r] - s1[r]) * 1000 / 100 for r in common]
        per_t = [(t2[r] - t1[r]) * 1000 / 100 for r in common]
        print("%-22s SETUP.EXE %s | tkunzip.exe %s | SETUP.EXE's beyond tkunzip.exe's %s | <= 0.1 s%s" % (
            "fixed cost (single, 100", spread(fixed_s), spread(fixed_t), spread(beyond),
            verdict(beyond, 0.1)))
        print("%-22s per MiB: SETUP.EXE %s ms, tkunzip.exe %s ms" % ("and 200 MiB)", spread(per_s, "%.2f"),
                                                                     spread(per_t, "%.2f")))
    if len(sys.argv) > 3:
        many_entries(series, sys.argv[3])
    s, t = series("one", "setup"), series("one", "tkunzip")
    common = sorted(set(s) & set(t))
    if common:
        beyond = [s[r] - t[r] for r in common]
        print("%-22s SETUP.EXE %s | tkunzip.exe %s | SETUP.EXE's beyond tkunzip.exe's %s | <= 0.1 s%s%s" % (
            "fixed cost, one entry", spread([s[r] for r in common]), spread([t[r] for r in common]), spread(beyond),
            verdict(beyond, 0.1),
            requests("one")))
    for label, program, what in (("-", "start", "Wine start (a one-entry run of tkunzip.exe -d)"),
                                 ("-", "main", "the main program's start (WinExec of the stand-in until ready; part of SETUP.EXE's fixed cost)")):
        v = list(series(label, program).values())
        if v:
            c = counts.get("start_-") if program == "start" else None
            print("%s: %s s%s" % (what, spread(v), "; server requests %d" % c["total"] if c else ""))


def many_entries(series, data):
    """The fixed cost and the cost per entry from two sizes of the 1,000-file product, within each
    round: T = fixed + e * entries + b * bytes, b from the two single-entry sizes of the same round."""
    sizes = {}
    for label in ("files500", "files1000"):
        path = os.path.join(data, label + ".zip")
        if not os.path.exists(path):
            return
        sizes[label] = entries_and_bytes(path)
    (e1, b1), (e2, b2) = sizes["files500"], sizes["files1000"]
    fits = {}
    for program in ("setup", "tkunzip"):
        f1, f2 = series("files500", program), series("files1000", program)
        s1, s2 = series("single100", program), series("single200", program)
        fits[program] = {}
        for r in set(f1) & set(f2) & set(s1) & set(s2):
            per_byte = (s2[r] - s1[r]) / (100 * MiB)
            per_entry = ((f2[r] - f1[r]) - per_byte * (b2 - b1)) / (e2 - e1)
            fits[program][r] = (f2[r] - per_entry * e2 - per_byte * b2, per_entry)
    common = sorted(set(fits["setup"]) & set(fits["tkunzip"]))
    if not common:
        return
    fixed_s = [fits["setup"][r][0] for r in common]
    fixed_t = [fits["tkunzip"][r][0] for r in common]
    beyond = [a - b for a, b in zip(fixed_s, fixed_t)]
    entry_s = [fits["setup"][r][1] * 1e6 for r in common]
    entry_t = [fits["tkunzip"][r][1] * 1e6 for r in common]
    print("%-22s SETUP.EXE %s | tkunzip.exe %s | SETUP.EXE's beyond tkunzip.exe's %s | <= 0.1 s%s" % (
        "fixed cost (%d and" % e1, spread(fixed_s), spread(fixed_t), spread(beyond), verdict(beyond, 0.1)))
    print("%-22s per entry, its bytes apart (at the single rows' cost per byte): SETUP.EXE %s us, tkunzip.exe %s us,"
          " beyond %s us" % ("{:,} files)".format(e2), spread(entry_s, "%.0f"), spread(entry_t, "%.0f"),
                             spread([a - b for a, b in zip(entry_s, entry_t)], "%.0f")))


if __name__ == "__main__":
    main()
