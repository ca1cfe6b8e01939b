#!/usr/bin/python3
"""Pairs each measured routine with its anchor in a Google Benchmark JSON file
(run with repetitions and aggregates) and prints one table: the routine's
median throughput, the anchor's, their ratio, the target and whether it is met.

Which anchor goes with which routine, and what the target is, is the data
of bench/targets.toml.

The whole-process rows (WHOLE, MEMORY of bench/targets.toml) come from the file that
bench/whole.py writes; families named <benchmark>/scale/<bytes> give a table
of time per byte against size. With --markdown the report goes to
docs/benchmarks.md, and --readme rewrites the README's copy of its table
block (between the bench-table markers) in the same call; --check verifies
that the two blocks are the same.

usage: report.py RESULTS.json [--whole WHOLE.json | --whole-skipped WHY]
                 [--markdown FILE [--readme README.md] --command CMD] [--require-all]
       report.py --check README.md docs/benchmarks.md
"""

import argparse
import datetime
import difflib
import json
import os
import platform
import re
import statistics
import subprocess
import sys

import tomllib

import plots


def load_targets():
    """The rows of bench/targets.toml: (PAIRS, WHOLE, MEMORY), each row a tuple
    whose unit is (counter, noun) and whose target is (kind, bound, shown)."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "targets.toml")
    with open(path, "rb") as f:
        data = tomllib.load(f)
    units, rows = data["units"], data["rows"]
    pairs = [tuple(r[:5]) + (tuple(units[r[5]]), tuple(r[6])) for r in rows["pairs"]]
    whole = [tuple(r[:6]) + (tuple(r[6]),) for r in rows["whole"]]
    memory = [tuple(r[:3]) + (tuple(r[3]),) for r in rows["memory"]]
    return pairs, whole, memory


PAIRS, WHOLE, MEMORY = load_targets()

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "headline.toml"), "rb") as f:
    HEADLINE = [tuple(r) for r in tomllib.load(f)["rows"]]
RATE = "rate"

# Scaling families: a benchmark named <family>/scale/<bytes> (also
# <family>/<bytes> or <family>/bytes:<bytes>) for three sizes or more gives a
# row of time per byte against size. See bench/notes.md.
SCALE_MIN_SIZES = 3

# The block of the README that scripts/bench rewrites, the same in
# docs/benchmarks.md.
BEGIN, END = "<!-- bench-table:begin -->", "<!-- bench-table:end -->"


def load(path):
    with open(path) as f:
        data = json.load(f)
    medians, errors, cvs, order = {}, {}, {}, []
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if name not in order:
            order.append(name)
        if b.get("error_occurred"):
            errors[name] = b.get("error_message", "error")
            continue
        # Aggregated runs give a median and a spread; a run without
        # repetitions stands alone.
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[name] = b
            elif b.get("aggregate_name") == "cv":
                cvs[name] = b.get("cpu_time")
        else:
            medians.setdefault(name, b)
    return data.get("context", {}), medians, errors, cvs, order


def fmt(v, noun):
    prefix = ""
    for p, scale in (("T", 1e12), ("G", 1e9), ("M", 1e6), ("k", 1e3)):
        if v >= scale:
            prefix, v = p, v / scale
            break
    digits = "%.0f" % v if v >= 100 else "%.1f" % v if v >= 10 else "%.2f" % v
    sep = "" if noun == "B/s" else " "
    return "%s %s%s%s" % (digits, prefix, sep, noun)


def fmt_time(s):
    for unit, scale in (("s", 1), ("ms", 1e-3), ("us", 1e-6), ("ns", 1e-9)):
        if s >= scale or unit == "ns":
            v = s / scale
            return ("%.0f %s" if v >= 100 else "%.1f %s" if v >= 10 else "%.2f %s") % (v, unit)
    return "-"


def fmt_size(n):
    for unit, scale in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= scale and n % scale == 0:
            return "%d %s" % (n // scale, unit)
    for unit, scale in (("GiB", 1 << 30), ("MiB", 1 << 20), ("KiB", 1 << 10)):
        if n >= scale:
            return "%.1f %s" % (n / scale, unit)
    return "%d B" % n


def fmt_mib(kib):
    return "%.1f MiB" % (kib / 1024) if kib < 100 * 1024 else "%.0f MiB" % (kib / 1024)


def pct(x):
    return "-" if x is None else "%.1f%%" % (100 * x)


def spread(a, b):
    return "-" if a is None and b is None else "%s / %s" % (pct(a), pct(b))


def judge(target, q, value):
    kind, bound = target[0], target[1]
    if kind == "info":
        return "-"
    met = q >= bound if kind == "ratio" else value >= bound
    return "met" if met else "MISSED"


SKIPPED_ANCHOR = "skipped (anchor not built)"


def build_rows(medians, errors, cvs):
    rows, problems = [], []
    for routine, case, rname, aname, abench, unit, target in PAIRS:
        counter, noun = unit
        row = {"routine": routine, "case": case, "anchor": aname, "target": target[2],
               "spread": spread(cvs.get(rname), cvs.get(abench))}
        r, a = medians.get(rname), medians.get(abench)
        missing = [n for n, b in ((rname, r), (abench, a)) if b is None]
        row.update(value="-", anchor_value="-", ratio="-")
        if any(n in errors for n in missing):
            # One that failed is always a problem.
            why = "; ".join("%s: %s" % (n, errors[n]) for n in missing if n in errors)
            problems.append(("broken", "%s (%s): %s" % (routine, case, why)))
            row["met"] = "FAILED"
            rows.append(row)
            continue
        if missing == [abench]:
            # The routine ran but its anchor is not in the binary: an optional
            # peer (GLib, fmt) that was not found when the suite was built.
            row.update(value=fmt(r[counter], noun) if r.get(counter) else "-",
                       met=SKIPPED_ANCHOR)
            problems.append(("skipped", "%s (%s): %s is not in the run" % (routine, case, abench)))
            rows.append(row)
            continue
        if missing:
            # A pair that did not run (a filtered run) is only a problem when
            # every pair is required.
            problems.append(("left out", "%s (%s): %s not run"
                             % (routine, case, ", ".join(missing))))
            row["met"] = "not run"
            rows.append(row)
            continue
        rv, av = r.get(counter), a.get(counter)
        if rv is None or av is None or av == 0:
            problems.append(("broken", "%s (%s): no %s counter" % (routine, case, counter)))
            row["met"] = "no counter"
            rows.append(row)
            continue
        q = rv / av
        row.update(value=fmt(rv, noun), anchor_value=fmt(av, noun), ratio="%.2fx" % q,
                   met=judge(target, q, rv))
        # A listing must give the same bytes as its printf anchor.
        ro, ao = r.get("out_bytes"), a.get("out_bytes")
        if ro is not None and ao is not None and ro != ao:
            problems.append(("broken", "%s (%s): %d bytes written, the anchor %d"
                             % (routine, case, ro, ao)))
            row["met"] = "BYTES DIFFER"
        rows.append(row)
    return rows, problems


# Below this a net time is noise: a start-up that varies by more than the work.
NET_FLOOR = 1e-6


def build_whole_rows(whole, skipped):
    """The whole-process rows; `skipped` says why there are none."""
    rows, problems = [], []
    size = fmt_size(whole["size"]) if whole else "1 GiB"
    wrong = whole.get("wrong", {}) if whole else {}
    for routine, case, key, aname, akey, shown, target in WHOLE:
        row = {"routine": routine, "case": case.format(size=size), "anchor": aname,
               "target": target[2], "value": "-", "anchor_value": "-", "ratio": "-",
               "spread": "-"}
        rows.append(row)
        if whole is None:
            row["met"] = "skipped (%s)" % skipped
            continue
        t, a = whole["timings"].get(key), whole["timings"].get(akey)
        if t is None or a is None:
            problems.append(("broken", "%s (%s): %s not measured"
                             % (routine, row["case"], key if t is None else akey)))
            row["met"] = "not run"
            continue
        net, anet = max(t["net"], NET_FLOOR), max(a["net"], NET_FLOOR)
        if shown == RATE:
            row.update(value=fmt(t["bytes"] / net, "B/s"), anchor_value=fmt(a["bytes"] / anet, "B/s"))
        else:
            row.update(value=fmt_time(net / t["repeat"]), anchor_value=fmt_time(anet / a["repeat"]))
        q = anet / net
        row.update(ratio="%.2fx" % q, met=judge(target, q, None),
                   spread=spread(t["cv"], a["cv"]))
        for k in (key, akey):
            if k in wrong:
                problems.append(("broken", "%s: %s" % (k, wrong[k])))
                row["met"] = "WRONG RESULT"
    for routine, case, key, target in MEMORY:
        row = {"routine": routine, "case": case.format(size=size), "target": target[2],
               "value": "-", "anchor_value": "-", "ratio": "-", "spread": "-",
               "anchor": "the content" if target[0] == "content" else "the program alone"}
        rows.append(row)
        if whole is None:
            row["met"] = "skipped (%s)" % skipped
            continue
        m = whole["memory"].get(key)
        if m is None:
            problems.append(("broken", "%s (%s): not measured" % (routine, row["case"])))
            row["met"] = "not run"
            continue
        extra = (m["peak_kib"] - m["baseline_kib"]) * 1024
        row["value"] = "+" + fmt_mib(extra / 1024)
        if target[0] == "content":
            q = extra / m["content"]
            row.update(anchor_value=fmt_mib(m["content"] / 1024), ratio="%.2fx" % q,
                       met="met" if q <= target[1] else "MISSED")
        else:
            row.update(anchor_value=fmt_mib(m["baseline_kib"]),
                       met="met" if extra < target[1] else "MISSED")
        if key in wrong:
            problems.append(("broken", "%s: %s" % (key, wrong[key])))
            row["met"] = "WRONG RESULT"
    return rows, problems


def scaling(medians, order):
    """[(family, {size: ns per byte})] for the families with enough sizes."""
    fams = {}
    for name in order:
        b = medians.get(name)
        m = re.match(r"^(.+?)/(?:scale/|bytes:|size:)?(\d+)$", name)
        if b is None or m is None:
            continue
        n = int(m.group(2))
        if b.get("bytes_per_second"):
            ns = 1e9 / b["bytes_per_second"]
        else:
            unit = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}.get(b.get("time_unit", "ns"), 1)
            ns = b["cpu_time"] * unit / n
        fams.setdefault(m.group(1), {})[n] = ns
    return [(f, s) for f, s in fams.items() if len(s) >= SCALE_MIN_SIZES]


def scaling_table(fams, markdown):
    sizes = sorted({n for _, s in fams for n in s})
    head = ["ns per byte"] + [fmt_size(n) for n in sizes] + ["largest step up"]
    cells = []
    for fam, s in fams:
        row = [("`%s`" % fam) if markdown else fam]
        row += ["%.3g" % s[n] if n in s else "-" for n in sizes]
        have = [n for n in sizes if n in s]
        steps = [(s[b] / s[a], b) for a, b in zip(have, have[1:]) if s[a] > 0]
        worst = max(steps) if steps else None
        row.append("%.2fx at %s" % (worst[0], fmt_size(worst[1])) if worst and worst[0] > 1
                   else "none")
        cells.append(row)
    return table(head, cells, markdown)


HEAD = ["routine", "case", "median", "anchor", "anchor median", "ratio", "target", "result",
        "spread"]
KEYS = ["routine", "case", "value", "anchor", "anchor_value", "ratio", "target", "met", "spread"]


def table(head, cells, markdown):
    if markdown:
        out = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        out += ["| " + " | ".join(x.replace("|", "\\|") for x in c) + " |" for c in cells]
        return "\n".join(out)
    cells = [head] + cells
    widths = [max(len(c[i]) for c in cells) for i in range(len(head))]
    out = []
    for n, c in enumerate(cells):
        out.append("  ".join(c[i].ljust(widths[i]) for i in range(len(c))).rstrip())
        if n == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def row_table(rows, markdown):
    return table(HEAD, [[("`%s`" % r[k]) if markdown and k == "routine" else r[k] for k in KEYS]
                        for r in rows], markdown)


def machine_facts(context):
    facts = {}
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    facts["cpu"] = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    facts.setdefault("cpu", platform.processor() or "unknown")
    facts["nproc"] = os.cpu_count() or 0
    caches = context.get("caches", [])
    if caches:
        facts["caches"] = ", ".join("L%d %s %d KiB" % (c["level"], c["type"].lower(),
                                                      c["size"] // 1024) for c in caches)
    try:
        with open("/proc/meminfo") as f:
            facts["memory"] = "%.1f GiB" % (int(f.readline().split()[1]) / 1048576)
    except (OSError, ValueError, IndexError):
        pass
    facts["kernel"] = "%s %s" % (platform.system(), platform.release())
    if "CS_GNU_LIBC_VERSION" in os.confstr_names:
        facts["libc"] = os.confstr("CS_GNU_LIBC_VERSION")
    try:
        cxx = subprocess.run(["c++", "--version"], capture_output=True, text=True, check=False)
        if cxx.stdout:
            facts["compiler"] = cxx.stdout.splitlines()[0]
    except OSError:
        pass
    if "load_avg" in context:
        facts["load"] = ", ".join("%.2f" % x for x in context["load_avg"])
    return facts


def fact_lines(facts):
    out = ["CPU: %s, nproc %d" % (facts["cpu"], facts["nproc"])]
    for key, label in (("caches", "caches"), ("memory", "memory"), ("kernel", "kernel"),
                       ("libc", "C library"), ("compiler", "compiler"),
                       ("load", "load average at start")):
        if key in facts:
            out.append("%s: %s" % (label, facts[key]))
    return out


def counted(rows):
    judged = [r for r in rows if r["met"] in ("met", "MISSED", "BYTES DIFFER", "WRONG RESULT",
                                               "FAILED", "no counter", "not run")]
    return sum(1 for r in judged if r["met"] == "met"), len(judged)


def headline(rows, wrows):
    """The headline rows, in-process and whole-process, in the order of HEADLINE."""
    keyed = {(p[2], p[4]): r for p, r in zip(PAIRS, rows)}
    keyed.update({(w[2], w[4]): r for w, r in zip(WHOLE, wrows)})
    return [keyed[k] for k in HEADLINE if k in keyed]


def readme_block(block):
    """The block as the README shows it: its links made from the top directory."""
    return block.replace("](bench-", "](docs/bench-").replace("](benchmarks.md", "](docs/benchmarks.md")


def shared_block(date, facts, rows, wrows, whole, drawn):
    """The part of docs/benchmarks.md that the README repeats, markers included:
    the headline rows and plot, and the count of the targets met."""
    met, total = counted(rows + wrows)
    skipped = sum(1 for r in rows + wrows if r["met"].startswith("skipped"))
    short = "%s, %s, %s" % (facts["cpu"], facts.get("libc", "C library unknown"),
                            facts.get("compiler", "compiler unknown"))
    lines = [BEGIN,
             "Run of %s on a shared machine" % date[:10],
             "(%s)." % short,
             "The ratio is the routine's throughput over the anchor's (above 1 the routine",
             "is faster); spread is the coefficient of variation of the repetitions,",
             "routine / anchor.",
             "",
             "Headline rows (in process: Google Benchmark, medians of the repetitions,",
             "CPU time; whole process: hyperfine, start-up subtracted):",
             "",
             row_table(headline(rows, wrows), True),
             "",
             "%d of %d targets met%s; every pair, the whole-process measurements and the"
             % (met, total, ", %d rows skipped" % skipped if skipped else ""),
             "time per byte against size are in [benchmarks.md](benchmarks.md)."]
    if "headline" in drawn:
        lines += ["", "![%s](%s)" % (drawn["headline"][1], drawn["headline"][0])]
    lines += [END]
    return "\n".join(lines)


def whole_details(whole):
    cells = []
    for key, t in whole["timings"].items():
        cells.append(["`%s`" % t["shown"], fmt_time(t["median"]), pct(t["cv"]),
                      fmt_time(t["startup_median"]), fmt_time(t["net"]), str(t["samples"])])
    out = ["Each command on the large file against its start-up (the same command on",
           "an empty file, %s runs of each per round); the net time is the difference"
           % whole["startup_runs"],
           "of the medians. %d rounds of %d runs each (after %d warm-up run per call), the"
           % (whole["rounds"], whole["runs"], whole["warmup"]),
           "order turned from round to round; %s. `file_length` and `wc -c`" % whole["tool"],
           "take the file's path %d times in one process, since one call is far below"
           % whole["repeat_length"],
           "the noise of a process start. Peak memory is VmHWM, beside that of",
           "`bk_count -m none`, the program alone.", "",
           table(["command", "median", "cv", "start-up", "net", "runs"], cells, True), ""]
    cells = [["`%s`" % m["shown"], fmt_mib(m["peak_kib"]), fmt_mib(m["baseline_kib"]),
              fmt_mib(m["content"] / 1024)] for m in whole["memory"].values()]
    out += [table(["peak memory of", "peak", "the program alone", "content"], cells, True)]
    return "\n".join(out)


def noise_line(cvs):
    if not cvs:
        return None
    worst = max(cvs, key=lambda n: cvs[n])
    return ("Spread over the whole run: the median coefficient of variation is %s, the largest"
            " %s (`%s`)." % (pct(statistics.median(cvs.values())), pct(cvs[worst]), worst))


def blocks(text, where):
    a, b = text.find(BEGIN), text.find(END)
    if a < 0 or b < a:
        raise ValueError("%s has no %s ... %s block" % (where, BEGIN, END))
    return text[:a], text[a:b + len(END)], text[b + len(END):]


def check(readme, docs):
    """0 when the README repeats the block of docs/benchmarks.md exactly."""
    try:
        with open(readme) as f:
            r = blocks(f.read(), readme)[1]
        with open(docs) as f:
            d = blocks(f.read(), docs)[1]
    except (OSError, ValueError) as e:
        print("problem: %s" % e, file=sys.stderr)
        return 1
    d = readme_block(d)
    if r == d:
        return 0
    diff = difflib.unified_diff(d.splitlines(), r.splitlines(), docs, readme, lineterm="")
    print("\n".join(diff), file=sys.stderr)
    print("problem: the README's benchmark table differs from %s; run scripts/bench --report"
          % docs, file=sys.stderr)
    return 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("results", nargs="?", help="the Google Benchmark JSON of the run")
    ap.add_argument("--whole", help="the whole-process measurements (bench/whole.py)")
    ap.add_argument("--whole-skipped", metavar="WHY",
                    help="no whole-process measurements, for this reason")
    ap.add_argument("--markdown", help="also write the report, with the machine facts, here")
    ap.add_argument("--readme", help="and rewrite the table block of this README to match")
    ap.add_argument("--command", default="scripts/bench", help="the command shown in the markdown")
    ap.add_argument("--require-all", action="store_true",
                    help="fail when a benchmark of the table did not run")
    ap.add_argument("--check", nargs=2, metavar=("README", "DOCS"),
                    help="only check that README repeats the table block of DOCS")
    args = ap.parse_args()
    if args.check:
        return check(*args.check)
    if not args.results:
        ap.error("the results file is needed")

    context, medians, errors, cvs, order = load(args.results)
    rows, problems = [], []
    if medians or errors:  # an empty file: the whole-process rows alone
        rows, problems = build_rows(medians, errors, cvs)
        print(row_table(rows, False))
    wrows, whole = [], None
    if args.whole or args.whole_skipped:
        if args.whole:
            with open(args.whole) as f:
                whole = json.load(f)
        wrows, wproblems = build_whole_rows(whole, args.whole_skipped)
        problems += wproblems
        print("\nwhole process:")
        print(row_table(wrows, False))
    met, total = counted(rows + wrows)
    print("\n%d of %d targets met" % (met, total))
    fams = scaling(medians, order)
    if fams:
        print("\nscaling:")
        print(scaling_table(fams, False))
    scale = context.get("basekit_bench_scale", "1")
    if scale != "1":
        print("(operands scaled down %sx: a smoke run, the numbers say nothing)" % scale)
    if whole is not None and whole["size"] != 1 << 30:
        print("(whole-process files of %s, not 1 GiB)" % fmt_size(whole["size"]))
    failing = ("broken", "left out") if args.require_all else ("broken",)
    for kind, p in problems:
        if kind in failing or kind == "skipped":
            print("%s: %s" % ("skipped" if kind == "skipped" else "problem", p), file=sys.stderr)

    if args.markdown:
        date = context.get("date") or datetime.datetime.now(datetime.timezone.utc).isoformat()
        facts = machine_facts(context)
        docs = os.path.dirname(os.path.abspath(args.markdown))
        drawn = plots.write(docs, fams, list(zip(rows, (p[6] for p in PAIRS))),
                            [(r, p[6]) for p, r in zip(PAIRS, rows) if (p[2], p[4]) in HEADLINE])
        if drawn is None:
            print("plots skipped: matplotlib is not installed (apt-get install python3-matplotlib)")
            drawn = {}
        block = shared_block(date, facts, rows, wrows, whole, drawn)
        lines = [
            "# Benchmarks",
            "",
            "Each routine runs beside its anchor in the same binary, on the same data,",
            "in one run. Throughputs are medians of the repetitions (CPU time); the",
            "ratio is the routine's median throughput over the anchor's, so above 1",
            "the routine is faster. GB is 10^9 bytes. The machine is shared, so",
            "single numbers move between runs; the ratios are what to read. The",
            "whole-process rows time programs, not calls: a small program that runs",
            "one routine against the tool a user would run instead. This file and the",
            "README's table are written together by `scripts/bench`.",
            "",
            "- date: " + date,
            "- command: `%s`" % args.command,
        ]
        if scale != "1":
            lines.append("- operands scaled down %sx" % scale)
        lines += ["- " + f for f in fact_lines(facts)]
        lines += ["", block, "", "## Every pair", "",
                  "In process (Google Benchmark, medians of the repetitions, CPU time):", "",
                  row_table(rows, True), ""]
        if whole is not None:
            lines += ["Whole process (hyperfine, medians of %d interleaved runs, start-up"
                      % (whole["rounds"] * whole["runs"]),
                      "subtracted; peak memory from /proc/self/status):"]
        else:
            lines += ["Whole process (hyperfine, start-up subtracted; peak memory from",
                      "/proc/self/status):"]
        lines += ["", row_table(wrows, True), ""]
        if "ratios" in drawn:
            lines += ["![%s](%s)" % (drawn["ratios"][1], drawn["ratios"][0]), ""]
        noise = noise_line(cvs)
        if noise:
            lines += [noise, ""]
        if whole is not None:
            lines += ["## Whole-process measurements", "", whole_details(whole), ""]
        lines += ["## Time per byte against size", ""]
        if fams:
            lines += ["Median CPU time per byte of each size of the families named",
                      "`<benchmark>/scale/<bytes>`; the last column is the largest rise from one",
                      "size to the next.", "", scaling_table(fams, True), ""]
            for key in ("readers", "counters", "search"):
                if key in drawn:
                    lines += ["![%s](%s)" % (drawn[key][1], drawn[key][0]), ""]
        else:
            lines += ["No family `<benchmark>/scale/<bytes>` was in this run.", ""]
        # What the measurements showed, kept beside the suite.
        notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "notes.md")
        if os.path.exists(notes):
            with open(notes) as f:
                lines += [f.read().rstrip("\n"), ""]
        with open(args.markdown, "w") as f:
            f.write("\n".join(lines))
        if args.readme:
            with open(args.readme) as f:
                before, _, after = blocks(f.read(), args.readme)
            with open(args.readme, "w") as f:
                f.write(before + readme_block(block) + after)

    if any(kind in failing for kind, _ in problems):
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
