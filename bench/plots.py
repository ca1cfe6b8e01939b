"""The plots of the benchmark report, SVG files written beside
docs/benchmarks.md by bench/report.py: the time per byte against size of the
readers, the counters and the search, each beside its anchors on the same
axes, and the ratios of the routines over their anchors with their targets.
matplotlib (python3-matplotlib) is optional: without it there are no plots.
"""

import os

# Each plot of time per byte: (file, title, [(scaling family, label)]).
SCALING_PLOTS = [
    ("bench-readers.svg", "Reading a whole file (cached)",
     [("BM_file_to_string_2", "file_to_string_2"), ("BM_anchor_read", "fstat + one read")]),
    ("bench-counters.svg", "Counting a file's newlines and characters (cached)",
     [("BM_file_count_line", "file_count_line"),
      ("BM_file_count_occurrence", "file_count_occurrence"),
      ("BM_anchor_read_avx2_count", "read + AVX2 count")]),
    ("bench-search.svg", "Searching a text for an absent pattern of 16",
     [("BM_str_search_scale", "str_search"), ("BM_anchor_strstr_scale", "glibc strstr")]),
]
RATIOS = ("bench-ratios.svg", "Every pair: the routine's throughput over its anchor's")
HEADLINE = ("bench-headline.svg", "Headline pairs: throughput over the anchor's")


def _pyplot():
    try:
        import matplotlib
    except ImportError:
        return None
    matplotlib.use("svg")
    import matplotlib.pyplot as plt
    # The same run gives the same files: no date, fixed element ids, text as text.
    plt.rcParams.update({"svg.hashsalt": "basekit", "svg.fonttype": "none",
                         "font.size": 9})
    return plt


def _size_label(n):
    for unit, shift in (("GiB", 30), ("MiB", 20), ("KiB", 10)):
        if n >= 1 << shift:
            return "%g %s" % (n / (1 << shift), unit)
    return "%d B" % n


def _save(plt, fig, path):
    fig.tight_layout()
    fig.savefig(path, format="svg", metadata={"Date": None})
    plt.close(fig)


def _scaling(plt, path, title, curves):
    fig, ax = plt.subplots(figsize=(7, 4))
    sizes = set()
    for label, points in curves:
        xs = sorted(points)
        sizes.update(xs)
        ax.plot(xs, [points[x] for x in xs], marker="o", label=label)
    ax.set_xscale("log", base=2)
    ax.set_yscale("log")
    ticks = sorted(sizes)
    ax.set_xticks(ticks)
    ax.set_xticklabels([_size_label(n) for n in ticks], rotation=45, ha="right")
    ax.minorticks_off()
    ax.set_xlabel("size")
    ax.set_ylabel("CPU time per byte (ns), lower is faster")
    ax.set_title(title)
    ax.grid(True, which="major", alpha=0.3)
    ax.legend()
    _save(plt, fig, path)


def _ratios(plt, path, title, bars):
    """bars: [(label, ratio, bound or None, met)], top to bottom."""
    fig, ax = plt.subplots(figsize=(8, 1 + 0.24 * len(bars)))
    ys = list(range(len(bars)))[::-1]
    colors = ["tab:green" if met else "tab:red" for _, _, _, met in bars]
    ax.barh(ys, [r for _, r, _, _ in bars], color=colors, height=0.6)
    targets = [(y, b) for y, (_, _, b, _) in zip(ys, bars) if b is not None]
    if targets:
        ax.scatter([b for _, b in targets], [y for y, _ in targets], marker="|", s=150,
                   color="black", zorder=3, label="target")
        ax.legend(loc="lower right")
    ax.axvline(1.0, color="grey", linewidth=0.8)
    ax.set_xscale("log")
    ax.xaxis.set_major_formatter(plt.FuncFormatter(lambda v, _: "%gx" % v))
    ax.set_yticks(ys)
    ax.set_yticklabels([label for label, _, _, _ in bars])
    ax.set_xlabel("ratio (log scale; above 1 the routine is faster; green: target met)")
    ax.set_title(title)
    ax.grid(True, axis="x", alpha=0.3)
    _save(plt, fig, path)


def _bars(rows):
    bars = []
    for row, target in rows:
        try:
            ratio = float(row["ratio"].rstrip("x"))
        except ValueError:
            continue
        bound = target[1] if target[0] == "ratio" else None
        label = "%s, %s / %s" % (row["routine"], row["case"], row["anchor"])
        bars.append((label, ratio, bound, row["met"] == "met"))
    return bars


def write(directory, fams, rows, headline):
    """Writes the plots into `directory` from the scaling families
    [(family, {bytes: ns per byte})] and the table rows [(row, target)], the
    headline rows among them. Returns {name: (file, title)} of the plots
    written ("readers", ..., "ratios", "headline"), or None without
    matplotlib."""
    plt = _pyplot()
    if plt is None:
        return None
    fams = dict(fams)
    out = {}
    for file, title, members in SCALING_PLOTS:
        curves = [(label, fams[f]) for f, label in members if f in fams]
        if curves:
            _scaling(plt, os.path.join(directory, file), title, curves)
            out[file[len("bench-"):-len(".svg")]] = (file, title)
    for key, (file, title), chosen in (("ratios", RATIOS, rows), ("headline", HEADLINE, headline)):
        bars = _bars(chosen)
        if bars:
            _ratios(plt, os.path.join(directory, file), title, bars)
            out[key] = (file, title)
    return out
