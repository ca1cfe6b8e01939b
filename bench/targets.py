"""The targets of the benchmark report: each measured routine beside its
anchor, the unit its throughput is shown in and the target it must meet, as
data. bench/report.py reads these rows and the results of a run.

Naming convention of the suite: a routine's benchmark is BM_<routine>[/<case>],
an anchor's BM_anchor_<what>[/<case>].
"""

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
FASTER_35 = ratio(3.5, ">= 3.5x faster")
FASTER_15 = ratio(1.5, ">= 1.5x faster")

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
     "BM_anchor_printf_1D_d", MELEM, FASTER_35),
    ("display_1D_d", "10 M to a file", "BM_display_1D_d", "fmt::format_to",
     "BM_anchor_fmt_1D_d", MELEM, FASTER_15),
    ("displayda_2D_i", "10 M to a file", "BM_displayda_2D_i", "printf loop",
     "BM_anchor_printf_2D_i", MELEM, FASTER_35),
    ("displayda_2D_i", "10 M to a file", "BM_displayda_2D_i", "fmt::format_to",
     "BM_anchor_fmt_2D_i", MELEM, FASTER_15),
    ("display_1D_ld", "2.5 M not doubles", "BM_display_1D_ld", "printf loop",
     "BM_anchor_printf_1D_ld", MELEM, FASTER_3),
    ("display_1D_ld", "400 past 2^128", "BM_display_1D_ld/huge", "printf loop",
     "BM_anchor_printf_1D_ld/huge", MELEM, FASTER_3),
    ("display_1D_d", "32 MiB of output", "BM_display_1D_d/scale/33554432", "printf loop",
     "BM_anchor_printf_1D_d/scale/33554432", GBS, FASTER_35),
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
    ("file_to_string_2", "256 MiB cached", "BM_file_to_string_2", "GLib g_file_get_contents",
     "BM_anchor_glib", GBS, AT_LEAST_08),
    ("file_length", "256 MiB cached", "BM_file_length", "fstat+read", "BM_anchor_read", GBS,
     AT_LEAST_08),
    ("file_count_line", "256 MiB cached", "BM_file_count_line", "read+memchr (wc -l)",
     "BM_anchor_read_memchr_lines", GBS, ratio(1.5, ">= 1.5x")),
    # In-process, against the limit of counting: read() in 128 KiB blocks and
    # an AVX2 compare/movemask/popcount count of each.
    ("file_count_line", "1 GiB, 40-byte lines", "BM_file_count_line/lines40",
     "read 128 KiB + AVX2 count", "BM_anchor_read_avx2_count/lines40", GBS,
     ratio(0.9, ">= 0.9x")),
    ("file_count_line", "1 GiB, 4 KiB lines", "BM_file_count_line/lines4k",
     "read 128 KiB + AVX2 count", "BM_anchor_read_avx2_count/lines4k", GBS,
     ratio(0.9, ">= 0.9x")),
    ("file_count_occurrence", "1 GiB, 40-byte lines", "BM_file_count_occurrence/lines40",
     "file_count_line", "BM_file_count_line/lines40", GBS, ratio(1 / 1.3, "within 1.3x")),
    ("file_count_occurrence", "1 GiB, 4 KiB lines", "BM_file_count_occurrence/lines4k",
     "file_count_line", "BM_file_count_line/lines4k", GBS, ratio(1 / 1.3, "within 1.3x")),
    # Calls per second, against the open, fstat and close it cannot do without.
    ("file_length", "1 GiB, size not whole pages", "BM_file_length/lines4k", "open+fstat+close",
     "BM_anchor_open_fstat", MCALLS, ratio(0.9, ">= 0.9x")),
    ("file_length", "1 GiB, whole pages", "BM_file_length/lines40", "open+fstat+close",
     "BM_anchor_open_fstat", MCALLS, ratio(0.5, "within 2x")),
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

# C++ layer: each call of <basekit/basekit.hpp> beside the C call it stands
# for, on the same operands; the C side tests for null and releases.
WITHIN_NOISE = ratio(0.95, "within noise (>= 0.95x)")
PAIRS += [
    ("basekit::%s" % name, case, "BM_cpp_%s" % bench, "%s (C)" % c, "BM_anchor_c_%s" % c,
     MCALLS, WITHIN_NOISE)
    for name, bench, c, case in (
        ("dec_to_bin", "dec_to_bin", "dec_to_bin", "64 cells"),
        ("add (words)", "add_words", "binw_add", "64-cell words"),
        ("zeros<double>", "zeros_1D_d", "allocate_1D_d", "1000 elements"),
        ("zeros<int>", "zeros_2D_i", "allocate_2D_i", "16 x 16"),
        ("zeros_descriptor<long double>", "zeros_descriptor_3D_ld", "create_3D_ld", "4 x 4 x 8"),
        ("copy", "copy", "str_copy", "64 characters"),
        ("search", "search", "str_search", "4 KiB, absent"),
        ("hold", "hold", "strda_copy", "64 characters"),
        ("make_dictionary", "make_dictionary", "dictionnary_create", "twelve sets"),
        ("read_file", "read_file", "file_to_string_2", "4 KiB cached"),
        ("add (durations)", "add_durations", "time_add", "two durations"),
    )
]


# Whole-process rows, from the file that bench/whole.py writes (scripts/bench
# runs it): bk_count, a program that runs one routine, against the tools a
# user would run instead, each timed on large cached files with its start-up
# (its time on an empty file) subtracted. A measurement is a key of that file,
# "<command>@<input>". The ratio is the anchor's net time over the routine's,
# so above 1 the routine is faster; "{size}" in a case is the file size.
RATE, PER_CALL = "rate", "per call"
INFO = ("info", None, "-")  # shown for comparison, not a target


def beyond(nbytes, text):  # peak resident size minus the program's own
    return ("beyond", nbytes, text)


def of_content(r, text):  # peak resident size minus the program's, over the content
    return ("content", r, text)


READ_DISCARD = "cat (read and discard)"
WITHIN_13 = ratio(1 / 1.3, "within 1.3x")
# (routine, case, measurement, anchor shown, anchor measurement, shown as, target)
WHOLE = [
    ("file_count_line", "{size}, 40-byte lines", "file_count_line@lines40", "wc -l",
     "wc -l@lines40", RATE, ratio(1.5, ">= 1.5x")),
    ("file_count_line", "{size}, 4 KiB lines", "file_count_line@lines4096", "wc -l",
     "wc -l@lines4096", RATE, ratio(1.2, ">= 1.2x")),
    ("file_count_line", "{size}, 4 KiB lines", "file_count_line@lines4096", READ_DISCARD,
     "cat@lines4096", RATE, INFO),
    ("file_count_occurrence", "{size}, 40-byte lines", "file_count_occurrence@lines40",
     "file_count_line", "file_count_line@lines40", RATE, WITHIN_13),
    ("file_count_occurrence", "{size}, 4 KiB lines", "file_count_occurrence@lines4096",
     "file_count_line", "file_count_line@lines4096", RATE, WITHIN_13),
    ("file_count_occurrence", "{size}, 40-byte lines", "file_count_occurrence@lines40",
     READ_DISCARD, "cat@lines40", RATE, INFO),
    ("file_length", "{size} regular file", "file_length@lines40", "wc -c", "wc -c@lines40",
     PER_CALL, ratio(0.9, ">= 0.9x")),
]
# (routine, case, measurement, target)
MEMORY = [
    ("file_count_occurrence", "{size} file, peak memory", "file_count_occurrence@lines40",
     beyond(1 << 20, "< 1 MiB beyond the program")),
    ("file_to_string_2", "cat {size} |, peak memory", "file_to_string_2@pipe",
     of_content(1.1, "<= 1.1x the content")),
]
