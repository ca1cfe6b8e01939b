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
    ("str_copy", "64 MiB", "BM_str_copy", "strlen+malloc+memcpy", "BM_anchor_copy", GBS,
     AT_LEAST_08),
    ("str_concat", "2 x 32 MiB", "BM_str_concat", "2 strlen+malloc+2 memcpy",
     "BM_anchor_concat", GBS, AT_LEAST_08),
    ("str_extract", "64 MiB run", "BM_str_extract", "memchr+malloc+memcpy of the run",
     "BM_anchor_extract", GBS, ratio(0.5, ">= 0.5x")),
    ("str_search", "64 MiB random, m=16", "BM_str_search/random_m16", "strstr",
     "BM_anchor_strstr/random_m16", GBS, AT_LEAST_08),
    ("str_search", "64 MiB a's, a^63 b", "BM_str_search/periodic_m64", "strstr",
     "BM_anchor_strstr/periodic_m64", GBS, AT_LEAST_08),
    ("str_search", "64 MiB a's, a^4095 b", "BM_str_search/periodic_m4096", "strstr",
     "BM_anchor_strstr/periodic_m4096", GBS, AT_LEAST_08),
    # Linear time: a pattern 64 times longer must not make the scan much slower.
    ("str_search", "linear: m=4096 vs m=64", "BM_str_search/periodic_m4096",
     "itself at m=64", "BM_str_search/periodic_m64", GBS, ratio(0.5, ">= 0.5x")),
    # file
    ("file_to_string_1", "256 MiB cached", "BM_file_to_string_1", "fstat+read",
     "BM_anchor_read", GBS, AT_LEAST_08),
    ("file_to_string_2", "256 MiB cached", "BM_file_to_string_2", "fstat+read",
     "BM_anchor_read", GBS, AT_LEAST_08),
    ("file_to_string_3", "256 MiB cached", "BM_file_to_string_3", "fstat+read",
     "BM_anchor_read", GBS, AT_LEAST_08),
    ("file_to_string_2", "256 MiB cached", "BM_file_to_string_2", "GLib g_file_get_contents",
     "BM_anchor_glib", GBS, AT_LEAST_08),
    ("file_count_line", "256 MiB cached", "BM_file_count_line", "read+memchr (wc -l)",
     "BM_anchor_read_memchr_lines", GBS, ratio(1.5, ">= 1.5x")),
    # In-process, the limit of counting: read() 128 KiB blocks + AVX2 compare/movemask/popcount.
    ("file_count_line", "1 GiB, 40-byte lines", "BM_file_count_line/lines40",
     "read 128 KiB + AVX2 count", "BM_anchor_read_avx2_count/lines40", GBS, ratio(0.9, ">= 0.9x")),
    ("file_count_line", "1 GiB, 4 KiB lines", "BM_file_count_line/lines4k",
     "read 128 KiB + AVX2 count", "BM_anchor_read_avx2_count/lines4k", GBS, ratio(0.9, ">= 0.9x")),
    ("file_count_occurrence", "1 GiB, 40-byte lines", "BM_file_count_occurrence/lines40",
     "file_count_line", "BM_file_count_line/lines40", GBS, ratio(1 / 1.3, "within 1.3x")),
    ("file_count_occurrence", "1 GiB, 4 KiB lines", "BM_file_count_occurrence/lines4k",
     "file_count_line", "BM_file_count_line/lines4k", GBS, ratio(1 / 1.3, "within 1.3x")),
    ("file_length", "1 GiB, size not whole pages", "BM_file_length/lines4k", "open+fstat+close",
     "BM_anchor_open_fstat", MCALLS, ratio(0.9, ">= 0.9x")),
    ("file_length", "1 GiB, whole pages", "BM_file_length/lines40", "open+fstat+close",
     "BM_anchor_open_fstat", MCALLS, ratio(0.5, "within 2x")),
    ("file_length", "256 MiB cached", "BM_file_length", "fstat+read", "BM_anchor_read", GBS,
     AT_LEAST_08),
    ("file_to_string_2", "1 GiB through a pipe", "BM_file_to_string_2/pipe",
     "GLib g_file_get_contents", "BM_anchor_glib/pipe", GBS, ratio(1.0, ">= 1.0x")),
    ("file_to_string_3", "1 GiB through a pipe", "BM_file_to_string_3/pipe",
     "GLib g_file_get_contents", "BM_anchor_glib/pipe", GBS, ratio(1.0, ">= 1.0x")),
]
PAIRS += [
    ("file_to_string_%d" % r, "%s file" % size, "BM_file_to_string_%d/%s" % (r, size),
     "GLib g_file_get_contents", "BM_anchor_glib/%s" % size, GBS,
     AT_LEAST_08 if r == 1 else ratio(1.0, ">= 1.0x"))
    for size in ("1KiB", "8KiB") for r in (1, 2, 3)
]
# Scaling: time per byte from 1 KiB to 1 GiB, each size against its anchor.
PAIRS += [
    (routine, "%s, per byte" % size, "BM_%s/scale_%s" % (routine, size), anchor,
     "BM_anchor_%s/scale_%s" % (abench, size), GBS, target)
    for routine, anchor, abench, target in (
        ("file_to_string_2", "fstat+read", "read", AT_LEAST_08),
        ("file_count_line", "read 128 KiB + AVX2 count", "read_avx2_count", AT_LEAST_08),
        ("file_count_occurrence", "read 128 KiB + AVX2 count", "read_avx2_count",
         ratio(1 / 1.5, "within 1.5x")))
    for size in ("1KiB", "8KiB", "64KiB", "512KiB", "4MiB", "32MiB", "256MiB", "1GiB")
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


def absent_peers(context):
    """The optional peers the suite was built without (a list in the context)."""
    return {p for p in context.get("basekit_absent_peers", "").split(",") if p}


def build_rows(medians, errors, absent=frozenset()):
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
            # An anchor of an optional peer that is not installed is no problem.
            peer = any(("_%s" % p) in n for n in missing for p in absent)
            problems.append(("broken" if failed else "absent" if peer else "left out",
                             "%s (%s): %s" % (routine, case, why)))
            row.update(value="-", anchor_value="-", ratio="-",
                       met="peer not installed" if peer and not failed else "not run")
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
    rows, problems = build_rows(medians, errors, absent_peers(context))
    print(text_table(rows))
    met = sum(1 for r in rows if r["met"] == "met")
    print("\n%d of %d targets met" % (met, len(rows)))
    scale = context.get("basekit_bench_scale", "1")
    if scale != "1":
        print("(operands scaled down %sx: a smoke run, the numbers say nothing)" % scale)
    for kind, p in problems:
        if kind == "broken" or (args.require_all and kind != "absent"):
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

    if any(kind == "broken" or (args.require_all and kind != "absent") for kind, _ in problems):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
