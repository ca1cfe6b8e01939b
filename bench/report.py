#!/usr/bin/python3
"""Pairs each measured routine with its anchor in a Google Benchmark JSON file
(run with repetitions and aggregates) and prints one table: the routine's
median throughput, the anchor's, their ratio, the target and whether it is met.

Naming convention of the suite: a routine's benchmark is BM_<routine>[/<case>],
an anchor's BM_anchor_<what>[/<case>]; the table below says which anchor goes
with which routine and what the target is.

usage: report.py RESULTS.json [--markdown FILE --command CMD] [--require-all]
"""

import argparse
import datetime
import json
import os
import platform
import subprocess
import sys

# Units: (counter in the JSON, what it counts); shown with a decimal prefix.
GBS = ("bytes_per_second", "B/s")
GCELLS = ("items_per_second", "cells/s")
MCALLS = ("items_per_second", "calls/s")
MELEM = ("items_per_second", "elem/s")

# Targets: ("ratio", r) is met when routine / anchor >= r; ("abs", v) when the
# routine's own throughput >= v (in counter units). The text is what is shown.
def ratio(r, text):
    return ("ratio", r, text)


def absolute(v, text):
    return ("abs", v, text)


AT_LEAST_08 = ratio(0.8, ">= 0.8x")
GIGABYTE = absolute(1e9, ">= 1 GB/s")

WITHIN_12 = ratio(1 / 1.2, "within 1.2x")
FASTER_3 = ratio(3.0, ">= 3x faster")

# (routine, case, routine benchmark, anchor shown, anchor benchmark, unit, target)
PAIRS = [
    # crypt
    ("bit_add", "2 x 16 Mi cells", "BM_bit_add", "memcpy of both operands",
     "BM_anchor_memcpy_cells", GCELLS, absolute(1e9, ">= 1 G cells/s")),
    ("dec_to_bin", "64 cells", "BM_dec_to_bin", "malloc+fill 64 cells",
     "BM_anchor_malloc_fill64", MCALLS, ratio(0.5, "within 2x")),
    ("bin_to_dec", "64 cells", "BM_bin_to_dec", "malloc+fill 64 cells",
     "BM_anchor_malloc_fill64", MCALLS, ratio(0.5, "within 2x")),
]
PAIRS += [
    # ptrop: allocation
    ("allocate_1D_%s" % t, "%s elements" % size, "BM_allocate_1D_%s/%s" % (t, case),
     "calloc", "BM_anchor_calloc_%s/%s" % (t, case), MELEM, WITHIN_12)
    for t in ("c", "i", "d", "ld")
    for case, size in (("small", "1000"), ("large", "64 Mi"))
]
PAIRS += [
    ("allocate_3D_%s" % t, "64 x 64 x 256", "BM_allocate_3D_%s" % t,
     "malloc+memset, same blocks", "BM_anchor_malloc_memset_3D_%s" % t, MELEM, WITHIN_12)
    for t in ("c", "i", "d", "ld")
]
PAIRS += [
    # ptrop: listings
    ("display_1D_d", "10 M to a file", "BM_display_1D_d", "printf loop",
     "BM_anchor_printf_1D_d", MELEM, FASTER_3),
    ("displayda_2D_i", "10 M to a file", "BM_displayda_2D_i", "printf loop",
     "BM_anchor_printf_2D_i", MELEM, FASTER_3),
    # str
    ("str_length", "64 MiB", "BM_str_length", "strlen", "BM_anchor_strlen", GBS, AT_LEAST_08),
    ("str_count_occurrence", "64 MiB", "BM_str_count_occurrence", "byte loop, known length",
     "BM_anchor_count_loop", GBS, GIGABYTE),
    ("str_count_alpha", "64 MiB", "BM_str_count_alpha", "byte loop, known length",
     "BM_anchor_count_alpha_loop", GBS, GIGABYTE),
    ("str_is_numeric", "64 MiB of digits", "BM_str_is_numeric", "byte loop, known length",
     "BM_anchor_is_numeric_loop", GBS, GIGABYTE),
    ("str_extract", "64 MiB run", "BM_str_extract", "memchr+malloc+memcpy of the run",
     "BM_anchor_extract", GBS, ratio(0.5, ">= 0.5x")),
]
COPY_SIZES = (("4096", "4 KiB"), ("65536", "64 KiB"), ("1048576", "1 MiB"), ("67108864", "64 MiB"))
AT_LEAST_095 = ratio(0.95, ">= 0.95x")
PAIRS += [
    row
    for arg, size in COPY_SIZES
    for row in (
        ("str_copy", size, "BM_str_copy/" + arg, "strdup", "BM_anchor_strdup/" + arg, GBS,
         AT_LEAST_095),
        ("str_copy", size, "BM_str_copy/" + arg, "strlen+malloc+memcpy", "BM_anchor_copy/" + arg,
         GBS, AT_LEAST_095),
        ("str_concat", "2 halves of " + size, "BM_str_concat/" + arg, "2 strlen+malloc+2 memcpy",
         "BM_anchor_concat/" + arg, GBS, AT_LEAST_095),
    )
]
# Search: random text over k letters, patterns of m letters absent or planted
# near the end, against strstr (the target), memmem and a plain two-way.
AT_LEAST_09 = ratio(0.9, ">= 0.9x")
SEARCH_CASES = [("r%d_m%d_%s" % (k, m, where), "64 MiB, %d letters, m=%d, %s" % (k, m, where))
                for k in (4, 26) for m in (4, 16, 64, 1024) for where in ("absent", "present")]
PAIRS += [("str_search", case, "BM_str_search/" + key, "strstr", "BM_anchor_strstr/" + key, GBS,
           AT_LEAST_09) for key, case in SEARCH_CASES]
PAIRS += [
    ("str_search", case, "BM_str_search/" + key, anchor, bench + key, GBS, AT_LEAST_09)
    for key, case in SEARCH_CASES if key.endswith("absent")
    for anchor, bench in (("memmem", "BM_anchor_memmem/"), ("two-way", "BM_anchor_two_way/"))
]
# Linear time: the periodic families at m = 8192 against themselves at m = 64
# (time per byte within 2x), and against memmem.
FAMILIES = (("abc", "(ab)^n vs (ab)^(m/2) c"), ("aab", "a^n vs a^(m-1) b"),
            ("abb", "(ab)^n vs (ab)^(m/4) b (ab)^(m/4)"))
PAIRS += [
    row
    for stem, text in FAMILIES
    for row in (
        ("str_search", "linear: %s, m=8192 vs m=64" % text, "BM_str_search/%s_m8192" % stem,
         "itself at m=64", "BM_str_search/%s_m64" % stem, GBS, ratio(0.5, "within 2x")),
        ("str_search", "%s, m=8192" % text, "BM_str_search/%s_m8192" % stem, "memmem",
         "BM_anchor_memmem/%s_m8192" % stem, GBS, AT_LEAST_09),
    )
]
PAIRS += [
    # file
    ("file_to_string_1", "256 MiB cached", "BM_file_to_string_1", "fstat+read",
     "BM_anchor_read", GBS, AT_LEAST_08),
    ("file_to_string_2", "256 MiB cached", "BM_file_to_string_2", "fstat+read",
     "BM_anchor_read", GBS, AT_LEAST_08),
    ("file_to_string_3", "256 MiB cached", "BM_file_to_string_3", "fstat+read",
     "BM_anchor_read", GBS, AT_LEAST_08),
    ("file_length", "256 MiB cached", "BM_file_length", "fstat+read", "BM_anchor_read", GBS,
     AT_LEAST_08),
    ("file_count_line", "256 MiB cached", "BM_file_count_line", "read+memchr (wc -l)",
     "BM_anchor_read_memchr_lines", GBS, AT_LEAST_08),
]


def load(path):
    with open(path) as f:
        data = json.load(f)
    medians, errors = {}, {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        # Aggregated runs give a median; a run without repetitions stands alone.
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
        else:
            medians.setdefault(name, b)
    return data.get("context", {}), medians, errors


def fmt(v, noun):
    prefix = ""
    for p, scale in (("T", 1e12), ("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if v >= scale:
            prefix, v = p, v / scale
            break
    digits = "%.0f" % v if v >= 100 else "%.1f" % v if v >= 10 else "%.2f" % v
    sep = "" if noun == "B/s" else " "
    return "%s %s%s%s" % (digits, prefix, sep, noun)


def build_rows(medians, errors):
    rows, problems = [], []
    for routine, case, rname, aname, abench, unit, target in PAIRS:
        counter, noun = unit
        row = {"routine": routine, "case": case, "anchor": aname, "target": target[2]}
        r, a = medians.get(rname), medians.get(abench)
        missing = [n for n, b in ((rname, r), (abench, a)) if b is None]
        if missing:
            why = "; ".join("%s: %s" % (n, errors.get(n, "not run")) for n in missing)
            # A pair that did not run (a filtered run) is only a problem when
            # every pair is required; one that failed always is.
            failed = any(n in errors for n in missing)
            problems.append(("broken" if failed else "left out",
                             "%s (%s): %s" % (routine, case, why)))
            row.update(value="-", anchor_value="-", ratio="-", met="not run")
            rows.append(row)
            continue
        rv, av = r.get(counter), a.get(counter)
        if rv is None or av is None or av == 0:
            problems.append(("broken", "%s (%s): no %s counter" % (routine, case, counter)))
            row.update(value="-", anchor_value="-", ratio="-", met="no counter")
            rows.append(row)
            continue
        q = rv / av
        kind, bound = target[0], target[1]
        met = q >= bound if kind == "ratio" else rv >= bound
        row.update(value=fmt(rv, noun), anchor_value=fmt(av, noun),
                   ratio="%.2fx" % q, met="met" if met else "MISSED")
        # A listing must give the same bytes as its printf anchor.
        ro, ao = r.get("out_bytes"), a.get("out_bytes")
        if ro is not None and ao is not None and ro != ao:
            problems.append(("broken", "%s (%s): %d bytes written, the anchor %d"
                             % (routine, case, ro, ao)))
            row["met"] = "BYTES DIFFER"
        rows.append(row)
    return rows, problems


HEAD = ["routine", "case", "median", "anchor", "anchor median", "ratio", "target", "result"]
KEYS = ["routine", "case", "value", "anchor", "anchor_value", "ratio", "target", "met"]


def text_table(rows):
    cells = [HEAD] + [[row[k] for k in KEYS] for row in rows]
    widths = [max(len(c[i]) for c in cells) for i in range(len(HEAD))]
    out = []
    for n, c in enumerate(cells):
        out.append("  ".join(c[i].ljust(widths[i]) for i in range(len(c))).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def markdown_table(rows):
    out = ["| " + " | ".join(HEAD) + " |", "|" + "---|" * len(HEAD)]
    for row in rows:
        out.append("| " + " | ".join(
            ("`%s`" % row[k]) if k == "routine" else row[k] for k in KEYS) + " |")
    return "\n".join(out)


def machine_facts(context):
    facts = []
    model = None
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    facts.append("CPU: %s, nproc %d" % (model or platform.processor() or "unknown",
                                        os.cpu_count() or 0))
    caches = context.get("caches", [])
    if caches:
        facts.append("caches: " + ", ".join(
            "L%d %s %d KiB" % (c["level"], c["type"].lower(), c["size"] // 1024)
            for c in caches))
    try:
        with open("/proc/meminfo") as f:
            kb = int(f.readline().split()[1])
        facts.append("memory: %.1f GiB" % (kb / 1048576))
    except (OSError, ValueError, IndexError):
        pass
    facts.append("kernel: %s %s" % (platform.system(), platform.release()))
    libc = os.confstr("CS_GNU_LIBC_VERSION") if "CS_GNU_LIBC_VERSION" in os.confstr_names else None
    if libc:
        facts.append("C library: " + libc)
    try:
        cxx = subprocess.run(["c++", "--version"], capture_output=True, text=True, check=False)
        if cxx.stdout:
            facts.append("compiler: " + cxx.stdout.splitlines()[0])
    except OSError:
        pass
    if "load_avg" in context:
        facts.append("load average at start: " + ", ".join("%.2f" % x for x in context["load_avg"]))
    return facts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results")
    ap.add_argument("--markdown", help="also write the table, with the machine facts, here")
    ap.add_argument("--command", default="scripts/bench", help="the command shown in the markdown")
    ap.add_argument("--require-all", action="store_true",
                    help="fail when a benchmark of the table did not run")
    args = ap.parse_args()

    context, medians, errors = load(args.results)
    rows, problems = build_rows(medians, errors)
    print(text_table(rows))
    met = sum(1 for r in rows if r["met"] == "met")
    print("\n%d of %d targets met" % (met, len(rows)))
    scale = context.get("basekit_bench_scale", "1")
    if scale != "1":
        print("(operands scaled down %sx: a smoke run, the numbers say nothing)" % scale)
    for kind, p in problems:
        if kind == "broken" or args.require_all:
            print("problem: " + p, file=sys.stderr)

    if args.markdown:
        date = context.get("date") or datetime.datetime.now(datetime.timezone.utc).isoformat()
        lines = [
            "# Benchmarks",
            "",
            "Each routine runs beside its anchor in the same binary, on the same data,",
            "in one run. Throughputs are medians of the repetitions (CPU time); the",
            "ratio is the routine's median throughput over the anchor's, so above 1",
            "the routine is faster. GB is 10^9 bytes. The machine is shared, so",
            "single numbers move between runs; the ratios are what to read.",
            "",
            "- date: " + date,
            "- command: `%s`" % args.command,
        ]
        if context.get("basekit_bench_scale", "1") != "1":
            lines.append("- operands scaled down %sx" % context["basekit_bench_scale"])
        lines += ["- " + f for f in machine_facts(context)]
        lines += ["", markdown_table(rows), "",
                  "%d of %d targets met." % (met, len(rows)), ""]
        # What the measurements showed, kept beside the suite.
        notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notes.md")
        if os.path.exists(notes):
            with open(notes) as f:
                lines += [f.read().rstrip("\n"), ""]
        with open(args.markdown, "w") as f:
            f.write("\n".join(lines))

    if any(kind == "broken" or args.require_all for kind, _ in problems):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
