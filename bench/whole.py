#!/usr/bin/python3
"""Whole-process comparisons: bk_count (the file routines in a program of
their own) against wc -l, wc -c and cat on large cached files, timed with
hyperfine, and the peak resident size of the routines that hold a file.

The files (lines of 40 bytes and of 4 KiB, and an empty one) are generated
into DIR once and reused. Each round runs one hyperfine call for the start-up
commands (every command on the empty file) and one for the work, in an order
that turns from round to round, so that the commands are interleaved; the
samples of all rounds are pooled and their medians taken. The time of a
command on the empty file is its start-up, subtracted from its time on the
large file. file_length and wc -c take the same path many times in one
process, since a single call is far below the noise of a process start.

usage: whole.py --prog BK_COUNT --dir DIR --out OUT.json
                [--size BYTES] [--rounds R] [--runs N] [--budget SECONDS]

The raw medians go to OUT.json; report.py --whole OUT.json turns them into rows.
"""

import argparse
import json
import os
import random
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

# Start-up commands run this many times more often than the work: they are
# short, and their median is subtracted from every row.
STARTUP_RUNS = 10


def parse_size(text):
    units = {"K": 1 << 10, "M": 1 << 20, "G": 1 << 30}
    t = text.strip().upper().rstrip("B").rstrip("I")
    if t and t[-1] in units:
        return int(float(t[:-1]) * units[t[-1]])
    return int(t)


def make_file(path, size, line):
    """Lines of `line` bytes (letters and spaces, then a newline) up to `size`
    bytes; a file of that size already there is kept."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    rng = random.Random(line)
    letters = "abcdefghijklmnopqrstuvwxyz      "
    lines = max(1, (1 << 20) // line)
    block = "".join("".join(rng.choices(letters, k=line - 1)) + "\n"
                    for _ in range(lines)).encode()
    tmp = path + ".part"
    with open(tmp, "wb") as f:
        left = size
        while left > 0:
            f.write(block[:left])
            left -= min(left, len(block))
    os.replace(tmp, path)


def output(cmd, stdin=None):
    return subprocess.run(cmd, stdin=stdin, capture_output=True, text=True,
                          check=True).stdout


def piped(path, cmd):
    """The output of `cat path | cmd`."""
    cat = subprocess.Popen(["cat", path], stdout=subprocess.PIPE)
    try:
        return output(cmd, stdin=cat.stdout)
    finally:
        cat.stdout.close()
        cat.wait()


def peak_kib(text):
    for line in text.splitlines():
        if line.startswith("peak_rss_kib "):
            return int(line.split()[1])
    raise RuntimeError("no peak_rss_kib line in: %r" % text)


def first_number(text):
    return int(text.split()[0])


def hyperfine(commands, runs, warmup, cwd, log):
    """{command: [seconds, ...]} for one hyperfine call over `commands`, run in
    the directory `cwd`."""
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as tmp:
        path = tmp.name
    try:
        args = ["hyperfine", "-N", "--style", "none", "--runs", str(runs), "--warmup",
                str(warmup), "--export-json", path] + commands
        r = subprocess.run(args, capture_output=True, text=True, check=False, cwd=cwd)
        log.write("$ %s\n%s%s" % (shlex.join(args), r.stdout, r.stderr))
        if r.returncode != 0:
            sys.stderr.write(r.stdout + r.stderr)
            raise RuntimeError("hyperfine failed (status %d)" % r.returncode)
        with open(path) as f:
            data = json.load(f)
        return {res["command"]: res["times"] for res in data["results"]}
    finally:
        os.unlink(path)


def clock(cmd, n=3):
    """The shortest of n wall-clock times of cmd, in seconds."""
    best = None
    for _ in range(n):
        t0 = time.perf_counter()
        subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
        t = time.perf_counter() - t0
        best = t if best is None or t < best else best
    return best


def summary(times):
    mean = statistics.fmean(times)
    return {
        "median": statistics.median(times),
        "min": min(times),
        "max": max(times),
        "cv": statistics.pstdev(times) / mean if mean > 0 else 0.0,
        "samples": len(times),
    }


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--prog", required=True, help="the bk_count program")
    ap.add_argument("--dir", required=True, help="where the files are kept")
    ap.add_argument("--out", required=True)
    ap.add_argument("--size", default="1G", help="size of each large file (1G, 64M, ...)")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--runs", type=int, default=3, help="runs per command and round")
    ap.add_argument("--warmup", type=int, default=1, help="warm-up runs per hyperfine call")
    ap.add_argument("--budget", type=float, default=0.2,
                    help="seconds that the repeated file_length run should take")
    args = ap.parse_args()

    size = parse_size(args.size)
    args.dir = os.path.abspath(args.dir)
    os.makedirs(args.dir, exist_ok=True)
    prog = os.path.abspath(args.prog)
    files = {
        "lines40": (os.path.join(args.dir, "lines40-%d.txt" % size), 40),
        "lines4096": (os.path.join(args.dir, "lines4096-%d.txt" % size), 4096),
    }
    empty = os.path.join(args.dir, "empty.txt")
    open(empty, "w").close()
    for path, line in files.values():
        make_file(path, size, line)

    tools = {
        "file_count_line": [prog, "file_count_line"],
        "file_count_occurrence": [prog, "file_count_occurrence"],
        "file_length": [prog, "file_length"],
        "wc -l": ["wc", "-l"],
        "wc -c": ["wc", "-c"],
        "cat": ["cat"],
    }

    # The results first: a fast wrong answer is no answer.
    wrong = {}
    for name, (path, _) in files.items():
        lines = first_number(output(["wc", "-l", path]))
        for tool, expected in (("file_count_line", lines), ("file_count_occurrence", lines),
                               ("file_length", size)):
            got = first_number(output(tools[tool] + [path]))
            if got != expected:
                wrong["%s@%s" % (tool, name)] = "gave %d, expected %d" % (got, expected)
    got = first_number(piped(files["lines40"][0], [prog, "file_to_string_2", "/dev/stdin"]))
    if got != size:
        wrong["file_to_string_2@pipe"] = "gave %d bytes, expected %d" % (got, size)

    # How many paths file_length and wc -c take in one process: enough for
    # `budget` seconds of work, while one argument of hyperfine (the command)
    # stays well below the 128 KiB that the kernel allows.
    path40 = files["lines40"][0]
    one = clock(tools["file_length"] + [path40]) - clock(tools["file_length"] + [empty])
    most = 100000 // (len(os.path.basename(path40)) + 1)
    repeat = int(min(most, max(1, args.budget / max(one, 1e-6))))

    def shown(cmd, n=1):
        words = ["bk_count" if w == prog else
                 os.path.basename(w) if w.startswith(args.dir + os.sep) else w for w in cmd]
        return " ".join(words) + (" (x%d)" % n if n > 1 else "")

    # key: (command, start-up command, bytes of work); hyperfine runs in DIR,
    # so the files go by their names.
    work = {}
    base = {name: os.path.basename(path) for name, (path, _) in files.items()}
    none = os.path.basename(empty)
    for name in files:
        for tool in ("file_count_line", "wc -l", "file_count_occurrence", "cat"):
            work["%s@%s" % (tool, name)] = (tools[tool] + [base[name]], tools[tool] + [none], size)
    for tool in ("file_length", "wc -c"):
        work["%s@lines40" % tool] = (tools[tool] + [base["lines40"]] * repeat,
                                     tools[tool] + [none], size * repeat)
    as_text = {key: shlex.join(cmd) for key, (cmd, _, _) in work.items()}
    startups = sorted({shlex.join(s) for _, s, _ in work.values()})

    samples = {c: [] for c in list(as_text.values()) + startups}
    log_path = os.path.splitext(args.out)[0] + ".log"
    with open(log_path, "w") as log:
        order = list(as_text.values())
        for r in range(args.rounds):
            k = r % len(order)
            turned = order[k:] + order[:k]
            if r % 2:
                turned.reverse()
            calls = [(startups[::-1] if r % 2 else startups, args.runs * STARTUP_RUNS),
                     (turned, args.runs)]
            if r % 2:
                calls.reverse()
            for commands, runs in calls:
                for c, t in hyperfine(commands, runs, args.warmup, args.dir, log).items():
                    samples[c].extend(t)

    timings = {}
    for key, (cmd, start, nbytes) in work.items():
        s = summary(samples[as_text[key]])
        s0 = summary(samples[shlex.join(start)])
        n = repeat if key.startswith(("file_length", "wc -c")) else 1
        s.update(command=as_text[key], shown=shown(cmd[:len(cmd) - n + 1], n),
                 startup_shown=shown(start), startup_command=shlex.join(start),
                 startup_median=s0["median"], startup_cv=s0["cv"],
                 net=s["median"] - s0["median"], bytes=nbytes, repeat=n)
        timings[key] = s

    # Peak resident size: the routine on the large input, and the program alone.
    def peak(cmd, path, pipe):
        run = (lambda: piped(path, cmd)) if pipe else (lambda: output(cmd + [path]))
        return statistics.median(peak_kib(run()) for _ in range(3))

    memory = {}
    for key, cmd, pipe in (
            ("file_count_occurrence@lines40", [prog, "-m", "file_count_occurrence"], False),
            ("file_to_string_2@pipe", [prog, "-m", "file_to_string_2", "/dev/stdin"], True)):
        memory[key] = {
            "shown": ("cat %s | %s" % (os.path.basename(path40), shown(cmd))) if pipe
                     else shown(cmd + [path40]),
            "peak_kib": peak(cmd, path40, pipe),
            "baseline_kib": peak([prog, "-m", "none"], empty, False),
            "content": size,
        }

    version = output(["hyperfine", "--version"]).strip()
    result = {
        "tool": version,
        "size": size,
        "rounds": args.rounds,
        "runs": args.runs,
        "startup_runs": args.runs * STARTUP_RUNS,
        "warmup": args.warmup,
        "repeat_length": repeat,
        "files": {name: {"path": p, "line": line} for name, (p, line) in files.items()},
        "timings": timings,
        "memory": memory,
        "wrong": wrong,
        "date": time.strftime("%Y-%m-%dT%H:%M:%S+00:00", time.gmtime()),
    }
    with open(args.out, "w") as f:
        json.dump(result, f, indent=1)
    for key, w in wrong.items():
        print("wrong result: %s %s" % (key, w), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
