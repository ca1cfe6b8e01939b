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

# Units: (counter in the JSON, divisor, shown as).
GBS = ("bytes_per_second", 1e9, "GB/s")
GCELLS = ("items_per_second", 1e9, "G cells/s")
MCALLS = ("items_per_second", 1e6, "M calls/s")
MELEM = ("items_per_second", 1e6, "M elem/s")

# Targets: ("ratio", r) is met when routine / anchor >= r; ("abs", v) when the
# routine's own throughput >= v (in counter units). The text is what is shown.
def ratio(r, text):
    return ("ratio", r, text)


def absolute(v, text):
    return ("abs", v, text)


AT_LEAST_08 = ratio(0.8, ">= 0.8x")
GIGABYTE = absolute(1e9, ">= 1 GB/s")

# (routine, case, routine benchmark, anchor shown, anchor benchmark, unit, target)
PAIRS = [
    ("dec_to_bin", "64 cells", "BM_dec_to_bin", "malloc+fill 64 cells",
     "BM_anchor_malloc_fill64", MCALLS, ratio(0.5, "within 2x")),
    ("bin_to_dec", "64 cells", "BM_bin_to_dec", "malloc+fill 64 cells",
     "BM_anchor_malloc_fill64", MCALLS, ratio(0.5, "within 2x")),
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


def fmt(v):
    if v >= 100:
        return "%.0f" % v
    if v >= 10:
        return "%.1f" % v
    return "%.2f" % v


def build_rows(medians, errors):
    rows, problems = [], []
    for routine, case, rname, aname, abench, unit, target in PAIRS:
        counter, div, shown = unit
        row = {"routine": routine, "case": case, "anchor": aname, "unit": shown,
               "target": target[2]}
        r, a = medians.get(rname), medians.get(abench)
        missing = [n for n, b in ((rname, r), (abench, a)) if b is None]
        if missing:
            why = "; ".join("%s: %s" % (n, errors.get(n, "not run")) for n in missing)
            problems.append("%s (%s): %s" % (routine, case, why))
            row.update(value="-", anchor_value="-", ratio="-", met="not run")
            rows.append(row)
            continue
        rv, av = r.get(counter), a.get(counter)
        if rv is None or av is None or av == 0:
            problems.append("%s (%s): no %s counter" % (routine, case, counter))
            row.update(value="-", anchor_value="-", ratio="-", met="no counter")
            rows.append(row)
            continue
        q = rv / av
        kind, bound = target[0], target[1]
        met = q >= bound if kind == "ratio" else rv >= bound
        row.update(value="%s %s" % (fmt(rv / div), shown),
                   anchor_value="%s %s" % (fmt(av / div), shown),
                   ratio="%.2fx" % q, met="met" if met else "MISSED")
        # A listing must give the same bytes as its printf anchor.
        ro, ao = r.get("out_bytes"), a.get("out_bytes")
        if ro is not None and ao is not None and ro != ao:
            problems.append("%s (%s): %d bytes written, the anchor %d" % (routine, case, ro, ao))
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
    for p in problems:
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

    if args.require_all and problems:
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
