#!/usr/bin/env python3
"""Whole-plug-in benchmark: renders the same 60 s of stereo 48 kHz pink noise in 512-sample blocks through the BUILT
Velora Reverb (VST3) and through other reverbs from Debian's packages (LV2), all in the same render tool, alternating,
several runs each. Prints the median processing CPU time, the ratio to each reference, the instructions per second of
audio (callgrind, where valgrind is installed), peak memory, and writes bench/RESULTS.md.

Both the CPU time and the instructions are counted inside the render tool's `hostProcessCall`, the host's one process
call per block: nothing in a plug-in calls it, so a block is counted whole and once. (Collecting on a name such as
`*processBlock*` would not do: the plug-in's processBlock functions nest, and callgrind toggles collection at each.)

usage: bench/compare_reverbs.py [--build build] [--runs 5] [--seconds 60] [--quick] [--no-instructions]
"""
import argparse, datetime, os, re, shutil, statistics, subprocess, sys, tempfile

# The render tool's own process call (see the note above).
HOST_PROCESS_CALL = "*hostProcessCall*"

REFERENCES = [
    ("Dragonfly Hall", "https://github.com/michaelwillis/dragonfly-reverb"),
    ("Dragonfly Room", "urn:dragonfly:room"),
    ("Calf Reverb", "http://calf.sourceforge.net/plugins/Reverb"),
    ("zita-rev1 (guitarix)", "http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo"),
    ("freeverb (guitarix)", "http://guitarix.sourceforge.net/plugins/gx_reverb_stereo#_reverb_stereo"),
]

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

def run(render, plugin, extra, seconds, rate):
    cmd = render_command(render, plugin, extra, seconds, rate)
    p = subprocess.run(cmd, capture_output=True, text=True)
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

def targets_section(med, seconds, create_ms, instr):
    """The performance targets, each with the measured figure and whether it is met."""
    def get(name):
        return med.get(name)
    hall, p0 = get("Dragonfly Hall"), get("Velora preset 0 (Velora Hall)")
    rows = []
    def row(label, value, limit, fmt, lower_is_better=True):
        if value is None:
            rows.append(f"| {label} | n/a | {limit:{fmt}} | not measured |")
            return
        ok = value <= limit if lower_is_better else value >= limit
        verdict = "met" if ok else (f"missed by {value / limit:.2f}x" if lower_is_better else
                                   f"missed by {limit / value:.2f}x")
        rows.append(f"| {label} | {value:{fmt}} | {limit:{fmt}} | {verdict} |")
    if hall and p0:
        row("preset 0 / Dragonfly Hall", p0 / hall, 1.0, ".2f")
    algos = [(n, t) for n, t in med.items() if n.startswith("Velora algorithm ")]
    if hall and algos:
        worst_name, worst = max(algos, key=lambda kv: kv[1])
        over = sum(1 for _, t in algos if t / hall > 1.5)
        row(f"every algorithm / Dragonfly Hall (slowest: {worst_name[7:]}; {over} of {len(algos)} above)",
            worst / hall, 1.5, ".2f")
    p4 = get("Velora preset 0, 4x oversampling")
    if p4 and p0:
        row("preset 0 at 4x / preset 0 at 1x, CPU", p4 / p0, 4.0, ".2f")
    i1, i4 = instr.get("Velora preset 0 (Velora Hall)"), instr.get("Velora preset 0, 4x oversampling")
    if i1 and i4:
        row("preset 0 at 4x / preset 0 at 1x, instructions", i4 / i1, 4.0, ".3f")
    worst = [t for n, t in med.items() if n.startswith("Velora worst case")]
    if worst:
        row("worst case, x real time on one core", seconds / worst[0], 5.0, ".1f", lower_is_better=False)
    row("instance creation (construct + first prepare at 48 kHz), ms", create_ms, 150.0, ".0f")
    tail = get("Velora preset 0, tail into silence")
    if tail and p0:
        row("tail into silence / loud input (preset 0)", tail / p0, 1.0, ".2f")
    if not rows:
        return []
    return ["", "## Targets", "", "| target | measured | limit | verdict |", "|---|---:|---:|---|"] + rows

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=60)
    ap.add_argument("--quick", action="store_true", help="fewer cases and runs, for a smoke check")
    ap.add_argument("--no-instructions", action="store_true", help="skip the callgrind counts")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.md"))
    a = ap.parse_args()
    if a.quick:
        a.runs, a.seconds = 1, 5
    render = os.path.join(a.build, "tools/velora_render_artefacts/Release/velora_render")
    velora = os.path.abspath(os.path.join(a.build, "VeloraReverb_artefacts/Release/VST3/Velora Reverb.vst3"))
    os.environ.setdefault("XDG_DOCUMENTS_DIR", os.path.join(os.path.abspath(a.build), "home", "Documents"))

    cases = [(name, velora, extra, rate) for name, extra, rate in velora_cases(a.quick)]
    cases += [(name, uri, [], 48000) for name, uri in REFERENCES]
    times = {name: [] for name, *_ in cases}
    for r in range(a.runs):                      # alternate the plug-ins run by run so drift hits all alike
        for name, plugin, extra, rate in cases:
            try:
                times[name].append(run(render, plugin, extra, a.seconds, rate))
            except RuntimeError as e:
                print(e, file=sys.stderr)
        print(f"run {r + 1}/{a.runs} done", file=sys.stderr)
    med = {k: statistics.median(v) for k, v in times.items() if v}
    instr = {}
    if not a.no_instructions:
        for name, plugin, extra, rate in cases:
            count = instructions_per_second(render, plugin, extra, rate)
            if count:
                instr[name] = count
        print("instruction counts done", file=sys.stderr)
    hall = med.get("Dragonfly Hall")
    zita = med.get("zita-rev1 (guitarix)")
    rss48 = peak_rss_kib(render, velora, ["--program", "0"], 48000)
    rss96 = peak_rss_kib(render, velora, ["--program", "0"], 96000)

    lines = [
        "# Whole-plug-in benchmark",
        "",
        f"Generated by `bench/compare_reverbs.py` on {datetime.date.today().isoformat()}, {os.cpu_count()} cores; "
        f"{a.seconds:g} s of stereo pink noise in 512-sample blocks, {a.runs} runs each, alternating; median processing "
        f"CPU time inside the render tool's one process call per block (`hostProcessCall`), all plug-ins in the same "
        "render tool. Instructions: callgrind collecting on that call alone (`--toggle-collect='"
        f"{HOST_PROCESS_CALL}'`), 1 s of the same input, per second of audio; deterministic, so unaffected by the "
        "machine's load.",
        "",
        "| case | median CPU s | x real time | / Dragonfly Hall | / zita-rev1 | M instructions / s of audio |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    for name, *_ in cases:
        count = f"{instr[name] / 1e6:.1f}" if name in instr else ""
        if name not in med:
            lines.append(f"| {name} | failed | | | | {count} |")
            continue
        t = med[name]
        lines.append(f"| {name} | {t:.3f} | {a.seconds / t:.0f} | {t / hall:.2f} | {t / zita:.2f} | {count} |"
                     if hall and zita else f"| {name} | {t:.3f} | {a.seconds / t:.0f} | | | {count} |")
    target_rows = targets_section(med, a.seconds, creation_ms(a.build), instr)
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
