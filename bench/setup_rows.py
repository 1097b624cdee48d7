#!/usr/bin/env python3
"""The SETUP.EXE rows of the benchmark, from the times that setup_bench.exe wrote (a line per run:
ROUND LABEL PROGRAM SECONDS) and the Wine server requests counted beforehand (JSON by
server_requests.py --table, keyed PROGRAM_LABEL). Every figure is the median over the rounds with
its range; ratios are taken within each round.
The labels the benchmark uses: files1000large, files1000, files10000, mixed, single200 (the products;
files1000large the 1,000 files whose extraction lasts over a second), files1000-log (the
first with /LOG), single100 (with single200, two sizes of one product, from which the fixed cost
is told apart from the cost per byte: fixed = 2 T(100 MiB) - T(200 MiB), within each round),
files500 (every other file of files1000: with it, two sizes of a product of many entries, from
which, with the cost per byte of the same round, the cost per entry is told apart from the fixed
cost; the entries and bytes of both archives are read from DATA), one (the one-entry product: the
fixed costs of both programs, measured directly), one-log (the same with /LOG: its stages from the
log's times), over-mixed and over-files10000 (the over-install rows: SETUP.EXE over an earlier
installation of the same medium, "over", against a fresh installation, "fresh"; over-mixed-disk the
same with its folders on the machine's disk instead of tmpfs). MEMORY, the lines
of the counting pass (setup_bench's process ids), holds what GetProcessMemoryInfo gave of each
SETUP.EXE run (LABEL PROGRAM-memory PRIVATE WORKINGSET); PROCMEMORY, by proc_memory.py during the
same pass, its memory read from /proc, matched through the Unix pids in COUNTS.
    setup_rows.py TIMES COUNTS [DATA [MEMORY [PROCMEMORY]]]
"""
import collections
import json
import os
import sys
import zipfile

MiB = 1 << 20
COUNTS = {}  # the counted server requests, keyed PROGRAM_LABEL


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
    COUNTS.update(counts)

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
    for label, what, limit in (("files1000large", "1,000 files, over 1 s", 1.10),
                               ("files1000", "1,000 files, 112 MB", None), ("files10000", "10,000 small files", 1.10),
                               ("mixed", "mixed", 1.10),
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
            "<= 1.10 x" if limit else ("beside the row without /LOG" if label.endswith("-log")
                                       else "under a second of extraction: no target"),
            met, requests(label)))
        start = series("-", "start")
        if label in ("files1000large", "files1000", "files10000") and set(common) <= set(start):
            print("%-22s tkunzip.exe's extraction, its whole run less the round's one-entry run: %s s" % (
                "", spread([t[r] - start[r] for r in common])))

    print()
    print("== SETUP.EXE over a complete earlier installation of the same medium (made just before, untimed, by the")
    print("   same driven run) against SETUP.EXE into an empty folder; both OK to the end of the process, flat;")
    print("   alternating rounds; seconds, median (range)")
    for label, what in (("over-mixed", "mixed"), ("over-files10000", "10,000 small files"),
                        ("over-mixed-disk", "mixed, on disk")):
        o, f = series(label, "over"), series(label, "fresh")
        common = sorted(set(o) & set(f))
        if not common:
            continue
        ratios = [o[r] / f[r] for r in common]
        print("%-22s over %s | fresh %s | over / fresh %s over %d rounds | <= 1.1 x%s%s" % (
            what, spread([o[r] for r in common]), spread([f[r] for r in common]), spread(ratios, "%.2f"),
            len(common), verdict(ratios, 1.1), requests_of(label, (("over", "over"), ("fresh", "fresh")))))
    stages(series)
    print()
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
    if len(sys.argv) > 4 and os.path.exists(sys.argv[4]):
        print()
        memory(sys.argv[4], sys.argv[5] if len(sys.argv) > 5 else None)


def requests_of(label, programs):
    """The counted server requests of one run of each program of a row, as a tail for it."""
    if not COUNTS:
        return ""
    shown = []
    for program, name in programs:
        c = COUNTS.get("%s_%s" % (program, label))
        shown.append("%s %s" % (name, c["total"] if c else "-"))
    return "\n%-22s server requests: %s" % ("", ", ".join(shown))


STAGES = (("ok-to-extract", "OK to the first entry (the log's \"Extracting\")"),
          ("extraction", "the extraction"),
          ("companions", "the companion copy (seven files)"),
          ("hand-off", "the hand-off (commit, dialog's end, main program's start, exit)"),
          ("main-start", "  of it, \"Starting\" to the end"))


def stages(series):
    """The stages of the logged runs, from the times that start the log's lines and setup_bench's
    clock of the same kind at OK and at the end."""
    for label, what in (("one-log", "one-entry product, /LOG"), ("files1000-log", "1,000 files, /LOG")):
        total = series(label, "setup")
        if not series(label, "ok-to-extract"):
            continue
        print("== SETUP.EXE's stages on the %s (ms clock of the log's lines; seconds, median (range)" % what)
        print("   over %d rounds; the whole run OK to end %s)" % (len(total), spread(list(total.values()))))
        for program, name in STAGES:
            v = list(series(label, program).values())
            if v:
                print("   %-66s %s" % (name, spread(v)))


def memory(setup_pids, proc_memory):
    """SETUP.EXE's memory in each run of the counting pass, MB (10^6 bytes): from outside, the
    peak of its private resident memory (RssAnon) and of its whole resident set (VmHWM) by
    proc_memory.py, matched to the run through the Unix pid the server log gives its Windows pid;
    and what GetProcessMemoryInfo on setup_bench's handle gave while it ran."""
    rows = []
    for line in open(setup_pids):
        fields = line.split()
        if len(fields) == 5 and fields[2].endswith("-memory"):
            rows.append((fields[1], fields[2][:-len("-memory")], int(fields[3]), int(fields[4])))
    if not rows:
        return
    sampled = {}
    if proc_memory and os.path.exists(proc_memory):
        for line in open(proc_memory):
            pid, anon, hwm = (int(x) for x in line.split())
            sampled[pid] = (anon, hwm)
    print("== SETUP.EXE's memory, one run of each (the counting pass), MB: from /proc every 5 ms, the peak of its")
    print("   private resident memory (RssAnon) and of its resident set (VmHWM, Wine's shared libraries included),")
    print("   tkunzip.exe's private peak on the same medium beside it; GetProcessMemoryInfo on setup_bench's handle")
    print("   every 5 ms: the largest PrivateUsage seen and PeakWorkingSetSize")

    def mb(value):
        return "%.1f" % (value / 1e6) if value is not None else "-"

    private = []
    for label, program, usage, working in rows:
        c = COUNTS.get("%s_%s" % (program, label), {})
        anon, hwm = sampled.get(c.get("unix_pid"), (None, None))
        beside = sampled.get(COUNTS.get("tkunzip_%s" % label, {}).get("unix_pid"), (None, None))[0]
        if anon is not None:
            private.append(anon)
        print("   %-28s private %s, resident peak %s; tkunzip.exe private %s | PrivateUsage %s, PeakWorkingSetSize %s" % (
            label + " " + program, mb(anon), mb(hwm), mb(beside), mb(usage), mb(working)))
    if private:
        print("   SETUP.EXE's private peak over the runs: %.1f to %.1f MB" % (min(private) / 1e6, max(private) / 1e6))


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
