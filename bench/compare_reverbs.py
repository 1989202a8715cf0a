#!/usr/bin/env python3
"""Whole-plug-in benchmark: renders the same stereo pink noise in 512-sample blocks through the BUILT Velora Reverb
(VST3) and through other reverbs from Debian's packages (LV2), all in the same render tool on one pinned core, in
alternating rounds (every case once per round, the order reversed every other round), two series of rounds. Prints
each case's median processing CPU time per series with the spread over all rounds, the ratio to each reference taken
round by round, the instructions per second of audio (callgrind, where valgrind is installed), peak memory, the
machine's load while it ran and the noise band of the method (Dragonfly Hall against a second copy of itself), and
writes bench/RESULTS.md. The costliest setting found is rendered at the host rates around the one where real time
ends, and that rate is named.

Both the CPU time and the instructions are counted inside the render tool's `hostProcessCall`, the host's one process
call per block: nothing in a plug-in calls it, so a block is counted whole and once. (Collecting on a name such as
`*processBlock*` would not do: the plug-in's processBlock functions nest, and callgrind toggles collection at each.)

usage: bench/compare_reverbs.py [--build build] [--rounds 9] [--series 2] [--seconds 20] [--core N] [--quick]
                                [--no-instructions] [--out FILE]
"""
import argparse, datetime, os, re, shutil, statistics, subprocess, sys, tempfile, time

# The render tool's own process call (see the note above).
HOST_PROCESS_CALL = "*hostProcessCall*"

HALL = "Dragonfly Hall"
# The same plug-in again, alternating with the first: how far two renders of one thing part is the method's noise.
HALL_AGAIN = "Dragonfly Hall, second copy"

REFERENCES = [
    (HALL, "https://github.com/michaelwillis/dragonfly-reverb"),
    (HALL_AGAIN, "https://github.com/michaelwillis/dragonfly-reverb"),
    ("Dragonfly Room", "urn:dragonfly:room"),
    ("Calf Reverb", "http://calf.sourceforge.net/plugins/Reverb"),
    ("zita-rev1 (guitarix)", "http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo"),
    ("freeverb (guitarix)", "http://guitarix.sourceforge.net/plugins/gx_reverb_stereo#_reverb_stereo"),
]

# The costliest setting found (the algorithms and positions, FX types and places, preamps and ducking tried at 4x):
# Indigo Pine Cone at position III, 4x, both FX slots Vortex Ping-Pong at full level on Both, preamp model 3, ducking
# at 100. Rendered at the host rates around the end of real time.
COSTLIEST_LABEL = ("Indigo Pine Cone III, 4x, both FX Vortex Ping-Pong on Both, preamp model 3, ducking 100")
COSTLIEST = ["--program", "0", "--set", "algoBank=0", "--set", "algo=2", "--set", "charMode=3",
             "--set", "oversampling=2", "--set", "fxEnabled=1", "--set", "fx2Enabled=1", "--set", "fxType=0",
             "--set", "fx2Type=0", "--set", "fxTarget=2", "--set", "fx2Target=2", "--set", "fxDepth=100",
             "--set", "fx2Depth=100", "--set", "preampModel=3", "--set", "ducking=100"]
COSTLIEST_RATES = [48000, 88200, 96000]

def costliest_name(rate):
    return f"Velora costliest setting at {rate / 1000:g} kHz"

def norm_choice(index, count):
    return f"@{index / (count - 1):.9f}"

def velora_cases(quick):
    fx_off = ["--set", "fxEnabled=@0", "--set", "fx2Enabled=@0"]
    cases = [("Velora preset 0 (Velora Hall)", ["--program", "0"], 48000)]
    algos = range(1, 23) if not quick else [1, 4, 12, 19]
    for n in algos:
        bank, algo = (0, n - 1) if n <= 11 else (1, n - 12)
        cases.append((f"Velora algorithm {n}", ["--program", "0", "--set", f"algoBank=@{bank}",
                      "--set", f"algo={norm_choice(algo, 11)}", "--set", "charMode=@0.5"] + fx_off, 48000))
    cases.append(("Velora preset 0, 2x oversampling", ["--program", "0", "--set", "oversampling=@0.5"], 48000))
    cases.append(("Velora preset 0, 4x oversampling", ["--program", "0", "--set", "oversampling=@1"], 48000))
    cases.append(("Velora worst case: algorithm 19, 4x, both FX Vortex Ping-Pong",
                  ["--program", "0", "--set", "algoBank=@1", "--set", f"algo={norm_choice(7, 11)}",
                   "--set", "oversampling=@1", "--set", "fxEnabled=@1", "--set", "fx2Enabled=@1",
                   "--set", "fxType=@0", "--set", "fx2Type=@0", "--set", "fxDepth=@1", "--set", "fx2Depth=@1"], 48000))
    cases.append(("Velora preset 0 at 96 kHz", ["--program", "0"], 96000))
    for rate in COSTLIEST_RATES if not quick else [48000]:
        cases.append((costliest_name(rate), COSTLIEST, rate))
    # An impulse and then a tail decaying into silence (denormal territory unless they are flushed).
    cases.append(("Velora preset 0, tail into silence", ["--program", "0", "--noise-override", "impulse"], 48000))
    return cases

def render_command(render, plugin, extra, seconds, rate):
    noise = "pink"
    if "--noise-override" in extra:
        i = extra.index("--noise-override")
        noise = extra[i + 1]
        extra = extra[:i] + extra[i + 2:]
    return [render, "--plugin", plugin, "--noise", noise, "--seconds", str(seconds), "--rate", str(rate),
            "--block", "512", "--out", "/dev/null", "--quiet"] + extra

def run(render, plugin, extra, seconds, rate, core):
    cmd = render_command(render, plugin, extra, seconds, rate)
    p = subprocess.run(cmd, capture_output=True, text=True, preexec_fn=lambda: os.sched_setaffinity(0, {core}))
    m = re.search(r"cpu_s=([0-9.eE+-]+)", p.stdout)
    if p.returncode != 0 or not m:
        raise RuntimeError(f"{' '.join(cmd)} failed: {p.stdout}{p.stderr}")
    return float(m.group(1))

def instructions_per_second(render, plugin, extra, rate, seconds=1.0):
    """Instructions per second of audio inside the host's process call (callgrind; independent of the machine's
    load), or None when valgrind is missing or the run fails."""
    if shutil.which("valgrind") is None:
        return None
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        cmd = ["valgrind", "--tool=callgrind", f"--toggle-collect={HOST_PROCESS_CALL}",
               f"--callgrind-out-file={out}"] + render_command(render, plugin, extra, seconds, rate)
        p = subprocess.run(cmd, capture_output=True, text=True)
        if p.returncode != 0 or not os.path.exists(out):
            print(f"{' '.join(cmd)} failed: {p.stderr[-2000:]}", file=sys.stderr)
            return None
        with open(out) as f:
            m = re.search(r"^totals:\s+(\d+)", f.read(), re.M)
        return int(m.group(1)) / seconds if m else None

def peak_rss_kib(render, plugin, extra, rate):
    cmd = [render, "--plugin", plugin, "--noise", "pink", "--seconds", "2", "--rate", str(rate), "--out", "/dev/null",
           "--quiet"] + extra
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1); os.dup2(devnull, 2)
        os.execv(render, cmd)
    _, _, usage = os.wait4(pid, 0)
    return usage.ru_maxrss

def creation_ms(build):
    """Median wall-clock milliseconds to construct an engine and prepare it at 48 kHz (the micro benchmark), or None."""
    bench = os.path.join(build, "velora_bench")
    if not os.path.exists(bench):
        return None
    p = subprocess.run([bench, "--benchmark_filter=BM_EngineCreation", "--benchmark_repetitions=5",
                        "--benchmark_report_aggregates_only=true"], capture_output=True, text=True)
    m = re.search(r"BM_EngineCreation\S*_median\s+([0-9.]+) ms", p.stdout)
    return float(m.group(1)) if p.returncode == 0 and m else None

def idlest_core(sample_s=2.0):
    """The core that was idle the longest over a short look at /proc/stat (the benchmark pins itself there)."""
    def idle():
        with open("/proc/stat") as f:
            return {int(l.split()[0][3:]): int(l.split()[4]) for l in f if re.match(r"cpu\d+ ", l)}
    a = idle()
    time.sleep(sample_s)
    b = idle()
    allowed = os.sched_getaffinity(0)
    return max((c for c in b if c in allowed), key=lambda c: b[c] - a.get(c, 0))

def spread(values, fmt):
    return f"{min(values):{fmt}}-{max(values):{fmt}}"

def per_series(values_by_series, fmt):
    """"A / B (lowest-highest of every round)": the median of each series and the range over all rounds."""
    medians = " / ".join(f"{statistics.median(v):{fmt}}" for v in values_by_series if v)
    pooled = [x for v in values_by_series for x in v]
    return f"{medians} ({spread(pooled, fmt)})" if pooled else "n/a"

def ratios(times, name, reference):
    """The case's CPU time over the reference's, round by round (the two ran next to each other), per series."""
    out = []
    for a, b in zip(times[name], times[reference]):
        out.append([x / y for x, y in zip(a, b) if x and y])
    return out

def real_time_end(times, seconds):
    """The host rate at which the costliest setting stops running in real time: the CPU per second of audio grows
    with the rate, and between the two measured rates around x real time 1 it is taken as a straight line."""
    points = []
    for rate in COSTLIEST_RATES:
        pooled = [x for series in times.get(costliest_name(rate), []) for x in series]
        if pooled:
            points.append((rate, seconds / statistics.median(pooled)))
    for (r0, x0), (r1, x1) in zip(points, points[1:]):
        if x0 >= 1.0 > x1:
            c0, c1 = 1.0 / x0, 1.0 / x1          # CPU seconds per second of audio
            return r0 + (1.0 - c0) * (r1 - r0) / (c1 - c0), (r0, x0), (r1, x1), False
    # Still in real time at the highest rate measured: the line through the two highest rates, extended.
    if len(points) >= 2 and points[-1][1] >= 1.0:
        (r0, x0), (r1, x1) = points[-2], points[-1]
        c0, c1 = 1.0 / x0, 1.0 / x1
        if c1 > c0:
            return r0 + (1.0 - c0) * (r1 - r0) / (c1 - c0), (r0, x0), (r1, x1), True
    return None

def targets_section(times, seconds, create_ms, instr):
    """The performance targets, each with the measured figure (the median over every round, with the range of the
    rounds for a timed one) and whether it is met."""
    def pooled(values_by_series):
        return [x for v in values_by_series for x in v]
    def of_rounds(name, reference=None, invert=False):
        """Every round's CPU time of `name` (over the reference's in the same round), or None when not measured."""
        if name not in times or (reference and reference not in times):
            return None
        values = pooled(ratios(times, name, reference)) if reference else pooled(
            [[seconds / x if invert else x for x in v if x] for v in times[name]])
        return values or None
    rows = []
    def row(label, values, limit, fmt, lower_is_better=True):
        if not values:
            rows.append(f"| {label} | n/a | {limit:{fmt}} | not measured |")
            return
        value = statistics.median(values)
        ok = value <= limit if lower_is_better else value >= limit
        verdict = "met" if ok else (f"missed by {value / limit:.2f}x" if lower_is_better else
                                   f"missed by {limit / value:.2f}x")
        shown = f"{value:{fmt}}" + (f" ({spread(values, fmt)})" if len(values) > 1 else "")
        rows.append(f"| {label} | {shown} | {limit:{fmt}} | {verdict} |")
    p0 = "Velora preset 0 (Velora Hall)"
    row("preset 0 / Dragonfly Hall", of_rounds(p0, HALL), 1.0, ".2f")
    algos = [n for n in times if n.startswith("Velora algorithm ") and of_rounds(n, HALL)]
    if algos:
        slowest = max(algos, key=lambda n: statistics.median(of_rounds(n, HALL)))
        over = sum(1 for n in algos if statistics.median(of_rounds(n, HALL)) > 1.5)
        row(f"every algorithm / Dragonfly Hall (slowest: {slowest[7:]}; {over} of {len(algos)} above)",
            of_rounds(slowest, HALL), 1.5, ".2f")
    row("preset 0 at 4x / preset 0 at 1x, CPU", of_rounds("Velora preset 0, 4x oversampling", p0), 4.0, ".2f")
    i1, i4 = instr.get(p0), instr.get("Velora preset 0, 4x oversampling")
    if i1 and i4:
        row("preset 0 at 4x / preset 0 at 1x, instructions", [i4 / i1], 4.0, ".3f")
    row("costliest setting at 48 kHz, x real time on one core", of_rounds(costliest_name(48000), invert=True), 5.0,
        ".1f", lower_is_better=False)
    row("instance creation (construct + first prepare at 48 kHz), ms", [create_ms] if create_ms else None, 150.0, ".0f")
    row("tail into silence / loud input (preset 0)", of_rounds("Velora preset 0, tail into silence", p0), 1.0, ".2f")
    if not rows:
        return []
    return ["", "## Targets", "", "| target | measured | limit | verdict |", "|---|---:|---:|---|"] + rows

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--rounds", type=int, default=9, help="rounds per series (every case once a round)")
    ap.add_argument("--series", type=int, default=2)
    ap.add_argument("--seconds", type=float, default=20)
    ap.add_argument("--core", type=int, help="the core to pin the renders to (default: the idlest at the start)")
    ap.add_argument("--quick", action="store_true", help="fewer cases and rounds, for a smoke check")
    ap.add_argument("--no-instructions", action="store_true", help="skip the callgrind counts")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.md"))
    a = ap.parse_args()
    if a.quick:
        a.rounds, a.series, a.seconds = 1, 2, 3
    render = os.path.join(a.build, "tools/velora_render_artefacts/Release/velora_render")
    velora = os.path.abspath(os.path.join(a.build, "VeloraReverb_artefacts/Release/VST3/Velora Reverb.vst3"))
    os.environ.setdefault("XDG_DOCUMENTS_DIR", os.path.join(os.path.abspath(a.build), "home", "Documents"))
    core = a.core if a.core is not None else idlest_core()

    cases = [(name, velora, extra, rate) for name, extra, rate in velora_cases(a.quick)]
    cases += [(name, uri, [], 48000) for name, uri in REFERENCES]
    # times[name][series][round]: None where a render failed, so the rounds of two cases stay side by side.
    times = {name: [[] for _ in range(a.series)] for name, *_ in cases}
    loads = []
    for series in range(a.series):
        for r in range(a.rounds):
            loads.append(os.getloadavg()[0])
            order = cases if r % 2 == 0 else list(reversed(cases))   # drift within a round hits both ends alike
            for name, plugin, extra, rate in order:
                try:
                    times[name][series].append(run(render, plugin, extra, a.seconds, rate, core))
                except RuntimeError as e:
                    print(e, file=sys.stderr)
                    times[name][series].append(None)
            print(f"series {series + 1}/{a.series}, round {r + 1}/{a.rounds} done", file=sys.stderr)
    loads.append(os.getloadavg()[0])
    clean = {k: [[x for x in v if x] for v in byseries] for k, byseries in times.items()}
    med = {k: statistics.median([x for v in byseries for x in v]) for k, byseries in clean.items()
           if any(byseries)}
    instr = {}
    if not a.no_instructions:
        for name, plugin, extra, rate in cases:
            if name == HALL_AGAIN:
                continue
            count = instructions_per_second(render, plugin, extra, rate)
            if count:
                instr[name] = count
        print("instruction counts done", file=sys.stderr)
    rss48 = peak_rss_kib(render, velora, ["--program", "0"], 48000)
    rss96 = peak_rss_kib(render, velora, ["--program", "0"], 96000)

    noise = ratios(times, HALL_AGAIN, HALL)
    lines = [
        "# Whole-plug-in benchmark",
        "",
        f"Generated by `bench/compare_reverbs.py` on {datetime.date.today().isoformat()}, {os.cpu_count()} cores, "
        f"every render pinned to core {core}; {a.seconds:g} s of stereo pink noise in 512-sample blocks per render. "
        f"{a.series} series of {a.rounds} alternating rounds (every case once a round, the order reversed every other "
        "round); processing CPU time inside the render tool's one process call per block (`hostProcessCall`), all "
        "plug-ins in the same render tool. A figure reads \"median of series 1 / median of series 2 (lowest-highest "
        "of every round)\"; a ratio to a reference is taken round by round, between renders that ran next to each "
        f"other. The machine was shared: load average {min(loads):.1f}-{max(loads):.1f} "
        f"(mean {statistics.mean(loads):.1f}) on {os.cpu_count()} cores while it ran. The method's noise band, "
        f"Dragonfly Hall against a second copy of itself: {per_series(noise, '.3f')}. "
        "Instructions: callgrind collecting on that call alone (`--toggle-collect='"
        f"{HOST_PROCESS_CALL}'`), 1 s of the same input, per second of audio; deterministic, so unaffected by the "
        "machine's load.",
        "",
        f"| case | CPU s per {a.seconds:g} s of audio | x real time | / Dragonfly Hall | / zita-rev1 "
        "| M instructions / s of audio |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for name, *_ in cases:
        if name == HALL_AGAIN:
            continue
        count = f"{instr[name] / 1e6:.1f}" if name in instr else ""
        if name not in med:
            lines.append(f"| {name} | failed | | | | {count} |")
            continue
        xrt = [[a.seconds / x for x in v] for v in clean[name]]
        lines.append(f"| {name} | {per_series(clean[name], '.3f')} | {per_series(xrt, '.1f')} "
                     f"| {per_series(ratios(times, name, HALL), '.2f')} "
                     f"| {per_series(ratios(times, name, 'zita-rev1 (guitarix)'), '.2f')} | {count} |")
    lines += ["", f"The costliest setting found: {COSTLIEST_LABEL}."]
    end = real_time_end(clean, a.seconds)
    if end:
        rate, (r0, x0), (r1, x1), extended = end
        if extended:
            lines[-1] += (f" It runs in real time at every rate measured (x {x0:.2f} at {r0 / 1000:g} kHz, "
                          f"x {x1:.2f} at {r1 / 1000:g} kHz, medians of every round); the CPU per second of audio "
                          f"grows in a straight line with the rate, and that line, extended, ends real time at "
                          f"about {rate / 1000:.0f} kHz.")
        else:
            lines[-1] += (f" It runs in real time up to a host rate of about {rate / 1000:.0f} kHz (x {x0:.2f} at "
                          f"{r0 / 1000:g} kHz, x {x1:.2f} at {r1 / 1000:g} kHz, medians of every round).")
    target_rows = targets_section(times, a.seconds, creation_ms(a.build), instr)
    lines += target_rows
    # Why a missed target is missed: kept by hand next to this script, since it is analysis rather than a measurement.
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "TARGETS-NOTES.md")
    if any("missed by" in row for row in target_rows) and os.path.exists(notes):
        with open(notes) as f:
            lines += ["", "## Why the missed targets are missed", "", f.read().rstrip()]
    lines += ["", f"Peak memory (RSS) of the render tool with one Velora instance: {rss48 / 1024:.1f} MiB at 48 kHz, "
              f"{rss96 / 1024:.1f} MiB at 96 kHz.", ""]
    text = "\n".join(lines)
    print(text)
    with open(a.out, "w") as f:
        f.write(text)

if __name__ == "__main__":
    main()
