#!/usr/bin/env python3
"""The table of tools/bench.sh, from the raw results in its output folder.

Usage: report.py OUT-DIR
Reads OUT-DIR/results.txt (one measurement a line, written by tools/bench.sh), the flip files
of the runs, host-benchmark.json and the callgrind annotations; prints Markdown and draws
OUT-DIR/frame-intervals.png with gnuplot.
"""
import json
import math
import os
import re
import statistics
import subprocess
import sys

FRAME_MS = 50.0
WARMUP_FRAMES = 100  # the first 5 s after the window shows, as the CPU runs' warm-up
NATIVE_TARGETS = {"cpu": 0.1, "p99_ms": 2.0, "1920x1080": 1.5, "3840x2160": 2.0}
TARGETS = {"cpu": 1.05, "startup": 1.2, "host": 1.25, "idle_pct": 0.1, "p99_ms": 2.0, "mean_ms": 0.05}


def parse_results(path):
    rows = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            row = {"kind": parts[0]}
            for p in parts[1:]:
                k, _, v = p.partition("=")
                row[k] = v
            rows.append(row)
    return rows


def num(v):
    return float(v)


def median(xs):
    return statistics.median(xs) if xs else float("nan")


def spread(xs):
    return (min(xs), max(xs)) if xs else (float("nan"), float("nan"))


def fmt(x, digits=2):
    if x is None or (isinstance(x, float) and math.isnan(x)):
        return "n/a"
    return f"{x:.{digits}f}"


def verdict(ok):
    return "met" if ok else "**missed**"


def read_flips(path):
    """Flip times in milliseconds from a flips file ("frequency N", then one count a line)."""
    with open(path) as f:
        lines = f.read().split()
    if len(lines) < 2 or lines[0] != "frequency":
        return None, []
    freq = int(lines[1])
    return freq, [int(c) * 1000.0 / freq for c in lines[2:]]


def flips_file(run_dir):
    for name in ("saver-flips.txt", "flips.txt"):
        p = os.path.join(run_dir, name)
        if os.path.exists(p):
            return p
    return None


# ---- CPU, memory ----

def cpu_section(rows, out):
    cpu = [r for r in rows if r["kind"] == "cpu"]
    print("## CPU under Wine (share of one core over a steady run)\n")
    print("Whole process, and the main thread alone (the thread that runs every frame; the others are "
          "Wine's, such as DirectSound's mixer).\n")
    print("| renderer | bits | saver % | reference % | ratio (median) | ratio spread | main: saver % | main: reference % "
          "| main ratio (median) | main ratio spread | rounds | target ≤1.05× |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    summary = {}
    for renderer in ("gdi", "gl"):
        for bpp in ("32", "16"):
            sel = [r for r in cpu if r["renderer"] == renderer and r["bpp"] == bpp]
            if not sel:
                continue
            pct, main = {}, {}
            for r in sel:
                scale = 100.0 / num(r["hz"]) / num(r["seconds"])
                pct.setdefault(r["program"], {})[r["round"]] = num(r["ticks"]) * scale
                main.setdefault(r["program"], {})[r["round"]] = num(r.get("main", "nan")) * scale
            def ratios_of(table):
                a, b = table.get("saver", {}), table.get("reference", {})
                return [a[k] / b[k] for k in a if k in b and b[k] > 0]
            ratios, mratios = ratios_of(pct), ratios_of(main)
            lo, hi = spread(ratios)
            mlo, mhi = spread(mratios)
            m, mm = median(ratios), median(mratios)
            summary[(renderer, bpp)] = (m, mm)
            target = verdict(m <= TARGETS["cpu"]) if renderer == "gdi" else "reported"
            print(f"| {renderer} | {bpp} | {fmt(median(list(pct.get('saver', {}).values())))} "
                  f"| {fmt(median(list(pct.get('reference', {}).values())))} | {fmt(m)}× | {fmt(lo)}–{fmt(hi)} "
                  f"| {fmt(median(list(main.get('saver', {}).values())))} | {fmt(median(list(main.get('reference', {}).values())))} "
                  f"| {fmt(mm)}× | {fmt(mlo)}–{fmt(mhi)} | {len(ratios)} | {target} |")
    print()
    print("The wineserver's share while each program ran (work done on its behalf, outside its process):\n")
    print("| renderer | bits | saver: wineserver % | reference: wineserver % |")
    print("|---|---|---|---|")
    for renderer in ("gdi", "gl"):
        for bpp in ("32", "16"):
            sel = [r for r in cpu if r["renderer"] == renderer and r["bpp"] == bpp]
            if not sel:
                continue
            w = {}
            for r in sel:
                w.setdefault(r["program"], []).append(num(r["wineserver"]) / num(r["hz"]) / num(r["seconds"]) * 100.0)
            print(f"| {renderer} | {bpp} | {fmt(median(w.get('saver', [])))} | {fmt(median(w.get('reference', [])))} |")
    print()

    print("## Memory under Wine (at the end of each steady GDI run)\n")
    print("| bits | saver peak RSS MB | reference peak RSS MB | ratio | saver fds | reference fds | saver threads | reference threads |")
    print("|---|---|---|---|---|---|---|---|")
    for bpp in ("32", "16"):
        sel = [r for r in cpu if r["renderer"] == "gdi" and r["bpp"] == bpp]
        if not sel:
            continue
        by = {}
        for r in sel:
            by.setdefault(r["program"], []).append(r)
        def m(prog, key):
            return median([num(r[key]) for r in by.get(prog, []) if r.get(key)])
        rs, rr = m("saver", "rss_kb") / 1024, m("reference", "rss_kb") / 1024
        print(f"| {bpp} | {fmt(rs, 1)} | {fmt(rr, 1)} | {fmt(rs / rr if rr else float('nan'))}× | "
              f"{fmt(m('saver', 'fds'), 0)} | {fmt(m('reference', 'fds'), 0)} | "
              f"{fmt(m('saver', 'threads'), 0)} | {fmt(m('reference', 'threads'), 0)} |")
    print()
    return summary


# ---- inactive and preview ----

def idle_section(rows):
    print("## Inactive and preview under Wine\n")
    print("| state | main thread % | whole process % | seconds | target |")
    print("|---|---|---|---|---|")
    for r in rows:
        if r["kind"] not in ("inactive", "preview"):
            continue
        secs, hz = num(r["seconds"]), num(r["hz"])
        main = num(r["main"]) / hz / secs * 100.0
        proc = num(r["process"]) / hz / secs * 100.0
        if r["kind"] == "inactive":
            what = f"{r['program']} deactivated (WaitMessage)"
        else:
            what = "saver /p preview (GetMessageA)"
        target = "main <0.1%: " + verdict(main < TARGETS["idle_pct"]) if r.get("program", "saver") == "saver" else "beside the saver"
        print(f"| {what} | {fmt(main, 3)} | {fmt(proc, 3)} | {fmt(secs, 1)} | {target} |")
    print()


# ---- pacing ----

def steady_stats(times):
    iv = [b - a for a, b in zip(times, times[1:])]
    mean = statistics.fmean(iv)
    sd = statistics.pstdev(iv)
    dev = sorted(abs(x - FRAME_MS) for x in iv)
    p99 = dev[min(len(dev) - 1, int(math.ceil(0.99 * len(dev))) - 1)]
    elapsed = times[-1] - times[0]
    expected = elapsed / FRAME_MS + 1
    return {"frames": len(times), "mean": mean, "sd": sd, "p99": p99, "max": dev[-1],
            "elapsed_s": elapsed / 1000.0, "drift_frames": len(times) - expected}


def phase_of(ts, origin):
    """Where frames sit within the 50 ms grid from `origin`: the median of their offsets, taken
    around the circle so that 49.9 and 0.1 are neighbours."""
    offs = sorted(((t - origin) % FRAME_MS) for t in ts)
    ref = offs[len(offs) // 2]
    around = [((o - ref + FRAME_MS / 2) % FRAME_MS) - FRAME_MS / 2 for o in offs]
    return (ref + statistics.median(around)) % FRAME_MS


def grid_distance(a, b):
    d = abs(a - b) % FRAME_MS
    return min(d, FRAME_MS - d)


def stall_stats(times, start, phase):
    """The stall whose gap comes after frame `start`: the gap, the frames that ran within 10 ms
    of each other after it, how many frames of the old schedule never ran, and how far the
    schedule after it lies from the old one."""
    i = start
    while i + 1 < len(times) and times[i + 1] - times[i] < 100:
        i += 1
    if i + 1 >= len(times):
        return None, len(times)
    gap = times[i + 1] - times[i]
    j = i + 1
    while j + 1 < len(times) and times[j + 1] - times[j] < 10:
        j += 1
    # j: the last frame of the burst; the frames after it are on a schedule again.
    after = times[j + 1:j + 21]
    if len(after) < 5:
        return None, len(times)
    new_phase = phase_of(after, times[0])
    old_slots = round((after[0] - times[i]) / FRAME_MS)  # frames the old schedule had there
    ran = j + 1 - i  # frames that ran after times[i], up to and including after[0]
    return {"gap": gap, "burst": j - i, "dropped": old_slots - ran,
            "shift": grid_distance(new_phase, phase), "phase": new_phase}, j + 1


def pacing_section(rows, out):
    print("## Pacing under Wine (traced build, a QueryPerformanceCounter value per flip)\n")
    runs = [r for r in rows if r["kind"] == "pacing"]
    if not runs:
        print("no pacing run\n")
        return None
    path = flips_file(runs[0]["dir"])
    if not path:
        print("the traced run wrote no flips file\n")
        return None
    freq, times = read_flips(path)
    # The steady part: up to the first stall (an interval above 100 ms).
    end = 1
    while end < len(times) and times[end] - times[end - 1] < 100:
        end += 1
    steady = times[:end]
    s = steady_stats(steady)
    print("| program | frames | mean interval ms | deviation of the mean ms | sd ms | p99 deviation ms | max deviation ms | run s | frames − elapsed/50 ms − 1 |")
    print("|---|---|---|---|---|---|---|---|---|")
    def row(name, st, judged):
        mean_ok = abs(st["mean"] - FRAME_MS) <= TARGETS["mean_ms"]
        def v(ok):
            return f" ({verdict(ok)})" if judged else ""
        print(f"| {name} | {st['frames']} | {fmt(st['mean'], 4)} | {fmt(abs(st['mean'] - FRAME_MS), 4)}{v(mean_ok)} "
              f"| {fmt(st['sd'], 3)} | {fmt(st['p99'], 3)}{v(st['p99'] <= TARGETS['p99_ms'])} | {fmt(st['max'], 3)} "
              f"| {fmt(st['elapsed_s'], 1)} | {fmt(st['drift_frames'], 2)}{v(abs(st['drift_frames']) <= 1)} |")
    row("saver (traced build)", s, True)
    warm = WARMUP_FRAMES
    if len(steady) > warm + 10:
        row(f"saver, after its first {warm} frames", steady_stats(steady[warm:]), True)
    refs = [r for r in rows if r["kind"] == "pacing_reference"]
    ref_path = flips_file(refs[0]["dir"]) if refs else None
    if ref_path:
        _, ref_times = read_flips(ref_path)
        if len(ref_times) > warm + 10:
            row("reference", steady_stats(ref_times), False)
            row(f"reference, after its first {warm} frames", steady_stats(ref_times[warm:]), False)
    print(f"\nCounter frequency {freq} Hz. Target: mean within 0.05 ms of 50 ms, p99 deviation within 2 ms, "
          "no drift (within one frame).\n")
    phase = phase_of(steady, times[0])
    print("| stall (SIGSTOP) | gap ms | frames within 10 ms after it | frames dropped | schedule moved by ms | the pacing rule says |")
    print("|---|---|---|---|---|---|")
    k = end - 1
    for label, rule in (("120 ms", "missed frames run back to back, none dropped, the schedule kept"),
                        ("400 ms", "missed frames dropped: one frame, the next at once, a new schedule")):
        st, k = stall_stats(times, k, phase)
        if not st:
            print(f"| {label} | n/a | | | | {rule} |")
            continue
        print(f"| {label} | {fmt(st['gap'], 1)} | {st['burst']} | {st['dropped']} | {fmt(st['shift'], 1)} | {rule} |")
        phase = st["phase"]  # a later stall is measured against the schedule in force
    print()
    # The plot's data: frame number, interval.
    dat = os.path.join(out, "frame-intervals.dat")
    with open(dat, "w") as f:
        for n, (a, b) in enumerate(zip(times, times[1:]), start=1):
            f.write(f"{n} {b - a:.4f}\n")
    plot(out, dat, end - 1)
    return s


def plot(out, dat, steady_last):
    png = os.path.join(out, "frame-intervals.png")
    script = f"""
set terminal pngcairo size 900,600 font ",10"
set output '{png}'
set multiplot layout 2,1
set title 'Intervals between flips under Wine: the steady part (frames 1-{steady_last})'
set xlabel 'frame'
set ylabel 'ms'
set yrange [45:55]
set grid
plot '{dat}' every ::0::{steady_last - 1} using 1:2 with points pt 7 ps 0.3 title 'interval', 50 with lines lw 2 title '50 ms'
set title 'The whole run, with the 120 ms and 400 ms stalls'
set yrange [0:*]
plot '{dat}' using 1:2 with impulses title 'interval'
unset multiplot
"""
    try:
        subprocess.run(["gnuplot"], input=script, text=True, check=True, capture_output=True)
    except (OSError, subprocess.CalledProcessError) as e:
        print(f"(gnuplot failed: {e})\n")


# ---- start-up ----

def startup_runs(rows, kind):
    """(row, ms from the process start to its first flip) of each start-up run of that kind."""
    for r in rows:
        if r["kind"] != kind:
            continue
        path = flips_file(r["dir"])
        start_file = os.path.join(r["dir"], "start.ns")
        if not path or not os.path.exists(start_file):
            continue
        _, times = read_flips(path)
        if times:
            yield r, times[0] - int(open(start_file).read().strip()) / 1e6


def startup_section(rows):
    print("## Start-up under Wine (process start to the first flip)\n")
    ms = {}
    for r, t in startup_runs(rows, "startup"):
        ms.setdefault(r["program"], {})[r["round"]] = t
    saver, ref = ms.get("traced", {}), ms.get("reference", {})
    ratios = [saver[k] / ref[k] for k in saver if k in ref and ref[k] > 0]
    lo, hi = spread(ratios)
    ms_, mr = median(list(saver.values())), median(list(ref.values()))
    m = ms_ / mr if mr else float("nan")
    print("| saver ms (median) | saver ms spread | reference ms (median) | reference ms spread | ratio of the medians | per-round ratios | rounds | target ≤1.2× |")
    print("|---|---|---|---|---|---|---|---|")
    slo, shi = spread(list(saver.values()))
    rlo, rhi = spread(list(ref.values()))
    print(f"| {fmt(ms_, 0)} | {fmt(slo, 0)}–{fmt(shi, 0)} | {fmt(mr, 0)} | {fmt(rlo, 0)}–{fmt(rhi, 0)} | {fmt(m)}× | "
          f"{fmt(lo)}–{fmt(hi)} | {len(ratios)} | {verdict(m <= TARGETS['startup'])} |")
    print()
    return m


# ---- the host frame ----

def host_section(out):
    print("## The frame on the host (stand-in, journal off; Google Benchmark, real time)\n")
    path = os.path.join(out, "host-benchmark.json")
    if not os.path.exists(path):
        print("no host benchmark\n")
        return
    data = json.load(open(path))
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        unit = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b.get("time_unit", "us")]
        times.setdefault(b["run_name"], []).append(b["real_time"] * unit)
    ctx = data.get("context", {})

    def t(name):
        return median(times.get(name, []))

    print("| bits | SceneFrame + Present µs | hand loop µs | ratio | ratio spread | target ≤1.25× |")
    print("|---|---|---|---|---|---|")
    for bpp in ("16", "32"):
        p, h = times.get(f"BM_SceneFrame/{bpp}", []), times.get(f"BM_HandFrame/{bpp}", [])
        ratios = [a / b for a, b in zip(p, h)]
        lo, hi = spread(ratios)
        m = t(f"BM_SceneFrame/{bpp}") / t(f"BM_HandFrame/{bpp}")
        print(f"| {bpp} | {fmt(t(f'BM_SceneFrame/{bpp}'), 1)} | {fmt(t(f'BM_HandFrame/{bpp}'), 1)} | {fmt(m)}× | "
              f"{fmt(lo)}–{fmt(hi)} | {verdict(m <= TARGETS['host'])} |")
    print()
    print("As the work grows (the same calls with n blits a frame; a straight line through the four "
          "points, its slope the cost of one blit):\n")
    print("| bits | n | product µs | hand loop µs | ratio |")
    print("|---|---|---|---|---|")
    fits = {}
    for bpp in ("16", "32"):
        pts_p, pts_h = [], []
        for n in (64, 256, 1024, 4096):
            p, h = t(f"BM_ScaledFrame/{bpp}/{n}"), t(f"BM_HandScaled/{bpp}/{n}")
            pts_p.append((n, p))
            pts_h.append((n, h))
            print(f"| {bpp} | {n} | {fmt(p, 1)} | {fmt(h, 1)} | {fmt(p / h)}× |")
        fits[bpp] = (linear_fit(pts_p), linear_fit(pts_h))
    print()
    print("| bits | product µs per blit | hand loop µs per blit | ratio | product R² | hand loop R² |")
    print("|---|---|---|---|---|---|")
    for bpp, ((ps, pr), (hs, hr)) in fits.items():
        print(f"| {bpp} | {fmt(ps, 3)} | {fmt(hs, 3)} | {fmt(ps / hs if hs else float('nan'))}× | {fmt(pr, 4)} | {fmt(hr, 4)} |")
    print()
    cg = callgrind_section(out)
    print(f"Host: {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz, "
          f"load average {', '.join(fmt(x) for x in ctx.get('load_avg', []))} when the benchmark began.\n")
    return cg


def linear_fit(pts):
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    if any(math.isnan(y) for y in ys):
        return float("nan"), float("nan")
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    slope = sxy / sxx
    icpt = my - slope * mx
    ss_res = sum((y - (icpt + slope * x)) ** 2 for x, y in zip(xs, ys))
    ss_tot = sum((y - my) ** 2 for y in ys)
    return slope, 1 - ss_res / ss_tot if ss_tot else float("nan")


def summary_lines(path):
    """The function list of a callgrind_annotate output (before any annotated source)."""
    if not os.path.exists(path):
        return []
    lines = []
    for line in open(path, errors="replace"):
        if "Auto-annotated source" in line or "User-annotated source" in line:
            break
        if "=>" not in line:
            lines.append(line)
    return lines


LINE = re.compile(r"^\s*([\d,]+)\s+\([\s\d.]+%\)\s+(\S.*?):(.*?)\s*(\[.*\])?$")


def callgrind_costs(path):
    costs = {}
    for line in summary_lines(path):
        m = LINE.match(line)
        if not m:
            continue
        ir = int(m.group(1).replace(",", ""))
        func = m.group(3)
        costs.setdefault(func, ir)
    return costs


def callgrind_section(out):
    print("Instruction counts (callgrind, 20 frames, per frame; deterministic where the times are noisy):\n")
    print("| bits | product frame Ir | hand loop Ir | ratio | of the product's: SceneFrame's own | BlitSlot's own | "
          "stand-in BltFast | stand-in colour fill | AnyKeyReleased (256 GetAsyncKeyState) | "
          "the fill's colour conversion (ReadNativeColor) |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    result = {}
    for bpp in ("16", "32"):
        inc = callgrind_costs(os.path.join(out, f"callgrind-{bpp}.txt"))
        own = callgrind_costs(os.path.join(out, f"callgrind-{bpp}-self.txt"))

        def find(costs, pattern):
            for k, v in costs.items():
                if re.search(pattern, k):
                    return v / 20.0
            return float("nan")

        prod, hand = find(inc, r"ProductFrames"), find(inc, r"HandFrames")
        result[bpp] = prod / hand if hand else float("nan")
        cells = [find(own, r"^SceneFrame"), find(own, r"^BlitSlot"), find(inc, r"Surface::BltFast"),
                 find(inc, r"Surface::Blt\("), find(inc, r"^AnyKeyReleased"), find(inc, r"ReadNativeColor")]
        print(f"| {bpp} | {fmt(prod, 0)} | {fmt(hand, 0)} | {fmt(result[bpp])}× | "
              + " | ".join(fmt(c, 0) for c in cells) + " |")
    print()
    return result


# ---- the native program beside Wine ----

def native_cpu_section(rows):
    print("## The native program beside the Windows build under Wine (640×480 on a 24-bit Xvfb)\n")
    cpu = [r for r in rows if r["kind"] == "native_cpu"]
    if not cpu:
        print("no native CPU run\n")
        return None

    def pct(r, key):
        return 100.0 * num(r[key]) / num(r["hz"]) / num(r["seconds"])

    def total(r):
        return sum(pct(r, k) for k in ("prog", "xserver", "wineserver", "others"))

    failed = [r for r in cpu if r.get("exit", "0") != "0"]
    if failed:
        print("Rounds left out (the program failed during the run): "
              + ", ".join(f"{r['program']} round {r['round']}" for r in failed) + ".\n")
    by = {}
    for r in cpu:
        if r.get("exit", "0") == "0":
            by.setdefault(r["program"], {})[r["round"]] = r
    hack, wine = by.get("hack", {}), by.get("wine", {})
    print("CPU as a share of one core over a steady run, each program with its X server (and, for "
          "Wine, the wineserver and every other process of the prefix):\n")
    print("| program | program % | X server % | wineserver % | other Wine processes % | total % | rounds |")
    print("|---|---|---|---|---|---|---|")
    for name, table in (("hanerukao (native)", hack), ("saver.scr under Wine", wine)):
        rs = list(table.values())
        if not rs:
            continue
        print(f"| {name} | {fmt(median([pct(r, 'prog') for r in rs]))} | {fmt(median([pct(r, 'xserver') for r in rs]))} | "
              f"{fmt(median([pct(r, 'wineserver') for r in rs]))} | {fmt(median([pct(r, 'others') for r in rs]))} | "
              f"{fmt(median([total(r) for r in rs]))} | {len(rs)} |")
    ratios = [total(hack[k]) / total(wine[k]) for k in hack if k in wine and total(wine[k]) > 0]
    lo, hi = spread(ratios)
    m = median(ratios)
    print()
    print(f"| ratio native / Wine (median) | spread | rounds | target ≤{NATIVE_TARGETS['cpu']}× |")
    print("|---|---|---|---|")
    print(f"| {fmt(m, 3)}× | {fmt(lo, 3)}–{fmt(hi, 3)} | {len(ratios)} | {verdict(m <= NATIVE_TARGETS['cpu'])} |")
    print()
    print("Peak resident memory (VmHWM) at the end of each steady run:\n")
    print("| program | its process MB | all its processes MB |")
    print("|---|---|---|")
    for name, table in (("hanerukao (native)", hack), ("saver.scr under Wine", wine)):
        rs = list(table.values())
        if rs:
            print(f"| {name} | {fmt(median([num(r['rss_kb']) / 1024 for r in rs]), 1)} | "
                  f"{fmt(median([num(r['total_rss_kb']) / 1024 for r in rs]), 1)} |")
    print()
    return m


def native_pacing_section(rows):
    runs = [r for r in rows if r["kind"] == "native_pacing"]
    if not runs:
        return None
    print("Pacing of the native program (traced build, a CLOCK_MONOTONIC time per presented frame; "
          "640x480 in a window of its own, the larger sizes on the root window):\n")
    print("| size | frames | mean interval ms | sd ms | p99 deviation ms | max deviation ms | run s | "
          "frames − elapsed/50 ms − 1 | target: p99 ≤2 ms, no drift |")
    print("|---|---|---|---|---|---|---|---|---|")
    result = None
    for run in runs:
        size = run.get("size", "640x480")
        path = flips_file(run["dir"])
        freq, times = read_flips(path) if path else (None, [])
        if len(times) < 3:
            print(f"| {size} | no frames | | | | | | | **missed** |")
            result = False
            continue
        for label, ts in (("all", times), ("after the first 100", times[WARMUP_FRAMES:])):
            if len(ts) < 3:
                continue
            st = steady_stats(ts)
            ok = st["p99"] <= NATIVE_TARGETS["p99_ms"] and abs(st["drift_frames"]) < 1
            if label == "all":
                result = ok if result is None else result and ok
            print(f"| {size} | {st['frames']} ({label}) | {fmt(st['mean'], 4)} | {fmt(st['sd'], 3)} | "
                  f"{fmt(st['p99'], 3)} | {fmt(st['max'], 3)} | {fmt(st['elapsed_s'], 1)} | "
                  f"{fmt(st['drift_frames'])} | {verdict(ok)} |")
    print()
    return result


def native_startup_section(rows):
    ms = {}
    for r, t in startup_runs(rows, "native_startup"):
        ms.setdefault(r["program"], []).append(t)
    if not ms:
        return
    print("Start-up, from the process start to the first presented frame (the native program's clock "
          "is CLOCK_MONOTONIC, Wine's counter CLOCK_MONOTONIC_RAW: each is measured on its own clock):\n")
    print("| program | ms (median) | spread | rounds |")
    print("|---|---|---|---|")
    for name, key in (("hanerukao (native)", "hack"), ("saver.scr under Wine (traced build)", "wine")):
        xs = ms.get(key, [])
        lo, hi = spread(xs)
        print(f"| {name} | {fmt(median(xs), 0)} | {fmt(lo, 0)}–{fmt(hi, 0)} | {len(xs)} |")
    print()


NATIVE_PARTS = [
    ("the frame loop (RunFrame)", [r"^RunFrame\("]),
    ("  the model: the scene and the stand-in (SceneFrame)", [r"^SceneFrame\("]),
    ("  the model: 256 GetAsyncKeyState (AnyKeyReleased)", [r"^AnyKeyReleased"]),
    ("  presenting (the flip and the X presenter)", [r"XPresenter::Present\("]),
    ("    comparing with the frame before (FrameChanges::Compare)", [r"FrameChanges::Compare"]),
    ("    converting, and fitting where the program fits (FrameScaler::Draw)", [r"FrameScaler::Draw"]),
    ("    putting (XShmPutImage, XPutImage)", [r"^XShmPutImage", r"^XPutImage"]),
    ("    the clip list of the parts (XSetClipRectangles)", [r"^XSetClipRectangles"]),
    ("    the server's fitting: composites and their clip lists (XRender)",
     [r"^XRenderComposite", r"^XRenderSetPictureClipRectangles"]),
    ("    the sync a frame (XSync)", [r"^XSync"]),
    ("  X events (XEventSource::Poll)", [r"XEventSource::Poll"]),
]


def native_part_cost(inc, patterns):
    """The inclusive count of a part: for each pattern the largest of the functions it matches
    (an overload that calls another includes it), summed over the patterns."""
    total, found = 0, False
    for pattern in patterns:
        vs = [v for k, v in inc.items() if re.search(pattern, k)]
        if vs:
            total += max(vs)
            found = True
    return total if found else float("nan")


def hack_stderr(run_dir):
    """What the hack wrote to stderr in that run (with -verbose), or None."""
    try:
        return open(os.path.join(run_dir, "err.log"), errors="replace").read()
    except OSError:
        return None


def fitted_by(run_dir):
    """Who enlarged the frame, as the hack's -verbose said: the X server or the program."""
    found = re.findall(r"fitted to \d+x\d+ by (the X server|the program)", hack_stderr(run_dir) or "")
    return found[-1] if found else None


def presented_counts(run_dir):
    """The hack's -verbose count at exit: frames presented, whole, in parts, areas put."""
    text = hack_stderr(run_dir)
    if text is None:
        return None
    m = re.search(r"(\d+) frames presented: (\d+) whole, (\d+) in parts \((\d+) areas\)", text)
    return tuple(int(g) for g in m.groups()) if m else None


def native_scale_section(rows, out):
    runs = [r for r in rows if r["kind"] == "native_scale"]
    if not runs:
        return
    print("The native program on the root window of a 1920×1080 and a 3840×2160 screen (the picture "
          "scaled to 1440×1080 and 2880×2160, by the X server where it can) beside a 640×480 window, "
          "the sizes alternated:\n")
    print("| size | program % | X server % | total % | × the 640×480 window (median) | spread | rounds | target |")
    print("|---|---|---|---|---|---|---|---|")

    def total(r):
        return 100.0 * (num(r["prog"]) + num(r["xserver"])) / num(r["hz"]) / num(r["seconds"])

    base = {r["round"]: total(r) for r in runs if r["size"] == "640x480"}
    for size in ("640x480", "1920x1080", "3840x2160"):
        rs = [r for r in runs if r["size"] == size]
        if not rs:
            continue
        p = [100.0 * num(r["prog"]) / num(r["hz"]) / num(r["seconds"]) for r in rs]
        x = [100.0 * num(r["xserver"]) / num(r["hz"]) / num(r["seconds"]) for r in rs]
        cells = ["", "", "", ""]
        if size in NATIVE_TARGETS:
            ratios = [total(r) / base[r["round"]] for r in rs if base.get(r["round"], 0) > 0]
            lo, hi = spread(ratios)
            m = median(ratios)
            cells = [f"{fmt(m)}×", f"{fmt(lo)}–{fmt(hi)}", "",
                     f"≤{NATIVE_TARGETS[size]}×: {verdict(m <= NATIVE_TARGETS[size])}"]
        print(f"| {size} | {fmt(median(p))} | {fmt(median(x))} | {fmt(median([total(r) for r in rs]))} | "
              f"{cells[0]} | {cells[1]} | {len(rs)} | {cells[3]} |")
    print()
    cg = [r for r in rows if r["kind"] == "native_callgrind"]
    if not cg:
        return
    print("Where the program's time goes (callgrind: instructions per presented frame, the traced build):\n")
    print("| part | " + " | ".join(r["size"] for r in cg) + " |")
    print("|---|" + "---|" * len(cg))
    costs = []
    for r in cg:
        inc = callgrind_costs(os.path.join(r["dir"], "callgrind.txt"))
        path = flips_file(r["dir"])
        times = read_flips(path)[1] if path else []
        # Only the frames after counting started (the traced build's times are microseconds
        # of the same clock).
        collect = os.path.join(r["dir"], "collect.us")
        if os.path.exists(collect):
            since = int(open(collect).read().split()[0]) / 1000.0
            times = [t for t in times if t >= since]
        costs.append((inc, len(times), presented_counts(r["dir"])))
    for label, patterns in NATIVE_PARTS:
        cells = []
        for inc, frames, _ in costs:
            v = native_part_cost(inc, patterns)
            cells.append(fmt(v / frames, 0) if frames else "n/a")
        print(f"| {label} | " + " | ".join(cells) + " |")
    print("| frames counted under callgrind | " + " | ".join(str(f) for _, f, _ in costs) + " |")
    print("| frames of the whole run put whole / in parts | " +
          " | ".join(f"{c[1]} / {c[2]}" if c else "n/a" for _, _, c in costs) + " |")
    print("| window areas a frame put in parts | " +
          " | ".join(fmt(c[3] / c[2], 0) if c and c[2] else "n/a" for _, _, c in costs) + " |")
    print("| the frame enlarged by | " +
          " | ".join(fitted_by(r["dir"]) or "(not enlarged)" for r in cg) + " |")
    print()


def main():
    out = sys.argv[1]
    rows = parse_results(os.path.join(out, "results.txt"))
    machine = os.path.join(out, "machine.txt")
    if os.path.exists(machine):
        print("## Machine\n")
        for line in open(machine):
            for k, v in re.findall(r"(\w+)=(.*?)(?=\s+\w+=|$)", line.strip()):
                print(f"- {k}: {v}")
        print()
    if any(r["kind"] == "cpu" for r in rows):
        cpu_section(rows, out)
        idle_section(rows)
        pacing_section(rows, out)
        startup_section(rows)
        host_section(out)
    native_cpu_section(rows)
    native_pacing_section(rows)
    native_startup_section(rows)
    native_scale_section(rows, out)


if __name__ == "__main__":
    main()
