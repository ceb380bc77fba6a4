#!/usr/bin/env python3
"""Measures everything bench/README.md records, in one run, and prints the
README's "Machine" and "Figures" sections in Markdown, ready to paste over
them.

Every measure is taken with the module the `default` preset builds
(build/default/qvowupif.so) and the qvohost beside it; the benchmark programs
come from the `bench` preset (bench/record.sh builds both first).

  instructions   callgrind, CALLS calls per path, through the module and
                 straight into the engine (bench/callgrind.sh's method)
  call paths     call_bench, REPS interleaved repetitions; the ratio
                 module / direct is taken per repetition
  primitives     primitives_bench, REPS interleaved repetitions; each ratio
                 is taken per repetition
  streaming      one million numbers, REPS interleaved rounds of qvohost,
                 awk and the C program; the ratios are taken per round
Time ratios are given as the median over the repetitions and their range
(min - max); instruction counts do not move between runs.

usage: record.py [--reps N] [--calls N] [--numbers N] [--write] ROOT
  --write  also replaces bench/README.md from "## Machine" up to
           "## Reading the figures" with the record
"""
import argparse
import datetime
import json
import os
import platform
import random
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import callgrind_summary  # noqa: E402

PATHS = ["put_number", "put_hex", "read_number", "read_hex", "put_aligned", "put_args", "put_cut"]
ROUTINE = {"read_number": "fncinpn", "read_hex": "fncinpc"}  # the put_* paths: fncput


def out(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def first_line(cmd):
    try:
        return out(cmd).splitlines()[0].strip()
    except (OSError, subprocess.CalledProcessError, IndexError):
        return "(not found)"


def spread(values, digits=2):
    """Median and range of ratios: "1.94 (1.80 - 2.10)"."""
    f = f"{{:.{digits}f}}"
    return (f"{f.format(statistics.median(values))} "
            f"({f.format(min(values))} – {f.format(max(values))})")


def machine(root):
    info = {}
    with open("/proc/cpuinfo") as f:
        for line in f:
            key, _, value = line.partition(":")
            info.setdefault(key.strip(), value.strip())
    flags = info.get("flags", "").split()
    vectors = ", ".join(v for v in ("avx2", "avx512f") if v in flags) or "no AVX2"
    model = (f"{info.get('model name', '(unknown)')}, {float(info.get('cpu MHz', 0)):.0f} MHz, "
             f"{vectors}")
    awk = os.path.realpath(out(["bash", "-c", "command -v awk"]).strip())
    awk_version = first_line([awk, "-W", "version"]) if "mawk" in awk else first_line([awk, "--version"])
    bench_version = first_line(["dpkg-query", "-W", "-f", "${Version}\n", "libbenchmark-dev"])
    commit = out(["git", "-C", root, "rev-parse", "--short", "HEAD"]).strip()
    dirty = out(["git", "-C", root, "status", "--porcelain", "--untracked-files=no"]).strip()
    return [
        f"- date: {datetime.date.today().isoformat()}, commit {commit}"
        + (" with uncommitted changes" if dirty else ""),
        f"- CPUs: {os.cpu_count()} (`nproc`), {model}",
        f"- kernel: {platform.release()}; {first_line(['ldd', '--version'])}",
        f"- compilers: {first_line(['g++', '--version'])} (the module, qvohost, the benchmarks); "
        f"{first_line(['clang++', '--version'])} (fuzz preset only)",
        f"- Google Benchmark {bench_version} (Debian libbenchmark-dev); {first_line(['valgrind', '--version'])}",
        f"- awk: {awk} ({awk_version})",
    ]


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


# ---- instructions --------------------------------------------------------


def callgrind(driver, module, path, mode, calls, work):
    profile = os.path.join(work, f"{path}.{mode}.out")
    toggle = ROUTINE.get(path, "fncput") if mode == "module" else "bench_direct_call"
    env = dict(os.environ, LD_BIND_NOW="1", QVO_MODULE=module)
    subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={profile}",
                    "--compress-strings=no", "--compress-pos=no", f"--toggle-collect={toggle}",
                    driver, path, str(calls), mode],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    by_object, _, libc, total = callgrind_summary.parse(profile, "qvowupif.so")
    own = sum(c for o, c in by_object.items() if "qvowupif.so" in (o or ""))
    return own / calls, libc / calls, (total - own - libc) / calls, total / calls


def instructions(build, module, calls):
    driver = os.path.join(build, "bench", "call_driver")
    rows = [f"The same counts, path by path: `QVO_MODULE=build/default/qvowupif.so "
            f"bench/callgrind.sh build/bench {calls}` (`--routines` first: by routine).", "",
            "| path | module own | module libc | host | total | direct path |",
            "|---|---|---|---|---|---|"]
    met, missed = [], []
    with tempfile.TemporaryDirectory() as work:
        for path in PATHS:
            own, libc, host, total = callgrind(driver, module, path, "module", calls, work)
            direct = callgrind(driver, module, path, "direct", calls, work)[3]
            rows.append(f"| `{path}` | {own:.0f} | {libc:.0f} | {host:.0f} | {total:.0f} | {direct:.0f} |")
            limit = 400 if path in ("put_aligned", "put_args", "put_cut") else 300
            (met if round(own + libc) <= limit else missed).append(f"`{path}`")
    rows += ["", "Targets on module own + module libc (at most 300 on the four standard paths, "
             f"400 on the three harder ones): met on {', '.join(met) or 'none'}; "
             f"missed on {', '.join(missed) or 'none'}."]
    return rows


# ---- Google Benchmark runs -----------------------------------------------


def benchmark_times(program, reps, env=None):
    """Real time in ns per benchmark name, one value per repetition."""
    with tempfile.NamedTemporaryFile(suffix=".json") as f:
        subprocess.run([program, f"--benchmark_repetitions={reps}",
                        "--benchmark_enable_random_interleaving=true",
                        "--benchmark_min_time=0.05", f"--benchmark_out={f.name}",
                        "--benchmark_out_format=json", "--benchmark_format=json"],
                       check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        with open(f.name) as results:
            data = json.load(results)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        times.setdefault(b["run_name"], []).append(b["real_time"] * scale)
    return times


def per_rep(times, num, den):
    return [n / d for n, d in zip(times[num], times[den])]


def call_paths(build, module, reps):
    env = dict(os.environ, QVO_MODULE=module)
    times = benchmark_times(os.path.join(build, "bench", "call_bench"), reps, env)
    rows = ["| path | module / direct | module path | direct path |", "|---|---|---|---|"]
    for path in PATHS:
        m, d = times[f"module/{path}"], times[f"direct/{path}"]
        rows.append(f"| `{path}` | {spread(per_rep(times, f'module/{path}', f'direct/{path}'))} "
                    f"| {statistics.median(m):.1f} ns | {statistics.median(d):.1f} ns |")
    return rows


PRIMITIVES = (
    [(f"byte loop / `wzstrip`, {n} bytes", f"BM_ByteLoopStrip/{n}", f"BM_Wzstrip/{n}")
     for n in (8, 17, 64, 4096)]
    + [(f"`vzmp` / `memmove`, {n} bytes", f"BM_Vzmp/{n}", f"BM_Memmove/{n}") for n in (8, 17, 64, 4096)]
    + [("`wzstjls` / plain loops, centring 64 bytes", "BM_WzstjlsCentre", "BM_PlainCentre"),
       ("`wzstjls` / plain loops, \"abc\" right in 10 bytes", "BM_WzstjlsRight10", "BM_PlainRight10"),
       ("`wzstjls` / plain loops, short mix (1 to 16 bytes)", "BM_WzstjlsShortMix", "BM_PlainShortMix"),
       ("`wztxxlt` / plain loop, 43 bytes", "BM_WztxxltTable", "BM_PlainTranslate")]
)


def primitives(build, reps):
    times = benchmark_times(os.path.join(build, "bench", "primitives_bench"), reps)
    rows = ["| ratio | median (min – max) | first one's time (median) |", "|---|---|---|"]
    for label, num, den in PRIMITIVES:
        rows.append(f"| {label} | {spread(per_rep(times, num, den))} | {statistics.median(times[num]):.1f} ns |")
    return rows


# ---- streaming -----------------------------------------------------------


def streaming(build, qvohost, count, rounds):
    printf_lines = os.path.join(build, "bench", "printf_lines")
    commands = {
        "qvohost": [qvohost, "fmtn", "-", "10.2"],
        "awk": ["awk", '{printf "%10.2f\\n", $1}'],
        "c": [printf_lines],
    }
    rng = random.Random(20261214)
    times = {k: [] for k in commands}
    with tempfile.TemporaryDirectory() as work:
        numbers = os.path.join(work, "numbers")
        with open(numbers, "w") as f:
            f.writelines(f"{(rng.random() - 0.5) * 2e6:.3f}\n" for _ in range(count))
        for _ in range(rounds):
            for key, cmd in commands.items():
                with open(numbers, "rb") as src, open(os.path.join(work, key), "wb") as dst:
                    t0 = time.perf_counter()
                    subprocess.run(cmd, stdin=src, stdout=dst, check=True)
                    times[key].append(time.perf_counter() - t0)
        differ = sum(1 for a, b in zip(open(os.path.join(work, "qvohost")), open(os.path.join(work, "c")))
                     if a != b)
    rows = ["| command | time, median (min – max) |", "|---|---|"]
    labels = {"qvohost": "`qvohost fmtn - 10.2`", "awk": "`awk '{printf \"%10.2f\\n\", $1}'`",
              "c": "`printf_lines` (getline, strtod, printf)"}
    for key in commands:
        t = [x * 1e3 for x in times[key]]
        rows.append(f"| {labels[key]} | {statistics.median(t):.0f} ms ({min(t):.0f} – {max(t):.0f}) |")
    rows += ["", "| ratio | median (min – max), per round |", "|---|---|",
             f"| qvohost / awk | {spread([q / a for q, a in zip(times['qvohost'], times['awk'])])} |",
             f"| qvohost / C program | {spread([q / c for q, c in zip(times['qvohost'], times['c'])])} |",
             "", f"Lines where qvohost's output differs from the C program's: {differ} of {count}."]
    return rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--reps", type=int, default=10)
    parser.add_argument("--calls", type=int, default=20000)
    parser.add_argument("--numbers", type=int, default=1000000)
    parser.add_argument("--write", action="store_true",
                        help="also put the record into bench/README.md")
    parser.add_argument("root")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    default, bench = os.path.join(root, "build", "default"), os.path.join(root, "build", "bench")
    module, qvohost = os.path.join(default, "qvowupif.so"), os.path.join(default, "qvohost")

    load_before = load()
    sections = [("Machine", machine(root))]
    sections.append((f"Instructions per call (callgrind, {args.calls} calls per path)", instructions(bench, module, args.calls)))
    sections.append((f"Call paths: module / direct (real time, {args.reps} interleaved repetitions)",
                     call_paths(bench, module, args.reps)))
    sections.append((f"Primitives against plain loops (real time, {args.reps} interleaved repetitions)",
                     primitives(bench, args.reps)))
    sections.append((f"Streaming ({args.numbers} numbers, {args.reps} interleaved rounds)",
                     streaming(bench, qvohost, args.numbers, args.reps)))
    sections[0][1].append(f"- load average (1 min) {load_before} before the run, {load()} after it")
    text = ["## Machine", "", *sections[0][1], "",
            "The machine is shared with other builds, so time ratios move between runs "
            "(the range shows by how much); instruction counts do not.", "",
            "## Figures", "",
            "Measured in one run by `bench/record.sh`, with the `default` preset's module.", ""]
    for title, rows in sections[1:]:
        text += [f"### {title}", "", *rows, ""]
    text = "\n".join(text)
    print(text)
    if args.write:
        write_record(os.path.join(root, "bench", "README.md"), text)
    return 0


def write_record(readme, text):
    """Replaces the README from "## Machine" up to "## Reading the figures"."""
    with open(readme, encoding="utf-8") as f:
        old = f.read()
    start, end = old.index("## Machine\n"), old.index("## Reading the figures\n")
    with open(readme, "w", encoding="utf-8") as f:
        f.write(old[:start] + text + "\n" + old[end:])


if __name__ == "__main__":
    try:
        sys.exit(main())
    except subprocess.CalledProcessError as e:
        sys.stderr.write(f"record: {' '.join(map(str, e.cmd))}: exit {e.returncode}\n{e.stderr or ''}")
        sys.exit(1)
