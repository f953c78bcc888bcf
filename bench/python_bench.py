"""The Python package's speed on bench/time_whole_run.sh's two samples of
500,000 pairs with 16,384 points: the profile from numpy arrays against
the engine's own time for the same profile (the pairs already in C++
vectors, timed in the same process, runs taken in turn), and reading the
sample file against pdprofile reading it (its run with a one-row profile,
console to /dev/null); then compare of 200 profiles made in memory against
pdstats compare of the same profiles as files, and kde and mda of 200
samples of 300 grains in memory against pdstats kde and pdstats mda on
the same samples as files. Each time is the least of its runs: the
machine's other load only ever adds to a time.

Usage, with the package installed (see the README's Python section):
    .venv/bin/python -P bench/python_bench.py [build-folder]
"""

import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import pdprofile
from pdprofile import _core

RUNS = 7


def least(run, runs=RUNS):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        run()
        best = min(best, time.perf_counter() - start)
    return best


def machine_line():
    """What the times are taken on, as bench/machine.sh says it."""
    model = os.uname().machine
    with open("/proc/cpuinfo") as info:
        for line in info:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    load = " ".join(f"{x:.2f}" for x in os.getloadavg())
    return (f"machine: {model}; cores: {len(os.sched_getaffinity(0))} "
            f"usable of {os.cpu_count()}\nload average before the runs: {load}")


def write_sample(path, seed, spread):
    """As time_whole_run.sh's awk writes them, four decimals, but no error
    written as 0.0000 (its profile would be NaN, which profile refuses)."""
    rng = np.random.default_rng(seed)
    if spread:
        values = 4000 * rng.random(500000)
        errors = values * (0.01 + 0.02 * rng.random(500000))
        errors = np.maximum(errors, 0.0001)
    else:
        values = 500 * rng.random(500000)
        errors = 0.5 + 5 * rng.random(500000)
    np.savetxt(path, np.column_stack([values, errors]), fmt="%.4f")


def main():
    build = Path(sys.argv[1] if len(sys.argv) > 1 else "build")
    tool = (build / "pdprofile").resolve()
    print(machine_line())
    print(f"least of {RUNS} runs")
    with tempfile.TemporaryDirectory() as folder:
        for name, seed, top in (("narrow", 1, 500), ("spread", 2, 4000)):
            path = Path(folder) / name
            write_sample(path, seed, name == "spread")
            values, errors = pdprofile.read_sample(path)
            print(f"== {name} sample, 0 to {top}")
            # The two taken in turn, so that both see the same load.
            py, engine = float("inf"), float("inf")
            for _ in range(RUNS):
                py = min(py, least(lambda: pdprofile.profile(values, errors,
                                                             0, top), 1))
                engine = min(engine, _core._time_engine(values, errors,
                                                        0, top))
            wide = values.astype(np.float64), errors.astype(np.float64)
            py64 = least(lambda: pdprofile.profile(*wide, 0, top))
            print(f"profile from float32 arrays:  {py:.4f} s")
            print(f"the engine's own time:        {engine:.4f} s "
                  f"(package {100 * (py / engine - 1):+.1f} %)")
            print(f"profile from float64 arrays:  {py64:.4f} s")
            reading = least(lambda: pdprofile.read_sample(path))
            answers = f"{path}\n5\n5\nstop\n".encode()
            command = least(lambda: subprocess.run(
                [tool], input=answers, stdout=subprocess.DEVNULL, check=True),
                5)
            print(f"read_sample:                  {reading:.4f} s")
            print(f"pdprofile reading and echo:   {command:.4f} s "
                  f"({command / reading:.1f} times read_sample)")
        compare_of_200(tool, folder)
        samples_in_memory_against_files(build, folder)


def compare_of_200(tool, folder):
    """Python's compare of 200 profiles of 300 grains over 0 to 4,500
    (16,386 rows) made in memory, with their samples, against pdstats
    compare of the same profiles and samples as the files pdprofile
    writes (the long table to a file, both with the KS and Kuiper tests)."""
    rng = np.random.default_rng(7)
    profiles = {}
    for s in range(200):
        centres, widths = 200 + 4000 * rng.random(4), 20 + 150 * rng.random(4)
        k = rng.integers(0, 4, 300)
        values = np.maximum(centres[k] + widths[k] * rng.standard_normal(300),
                            1).astype(np.float32)
        errors = (values * (0.01 + 0.02 * rng.random(300))).astype(np.float32)
        name = f"s{s:04d}"
        profiles[name] = pdprofile.profile(values, errors, 0, 4500, name=name)
        pdprofile.write_sample(Path(folder) / name, values, errors)
        pdprofile.write_profile(Path(folder) / f"{name}.prob", values, errors,
                                0, 4500)
    files = sorted(str(p) for p in Path(folder).glob("s*.prob"))
    py = least(lambda: pdprofile.compare(profiles), 3)
    command = least(lambda: subprocess.run(
        [str(tool.parent / "pdstats"), "compare", "-o",
         str(Path(folder) / "table.csv"), *files], check=True), 3)
    print("== compare of 200 profiles of 16,386 rows, with their samples")
    print(f"compare in memory:            {py:.4f} s")
    print(f"pdstats compare of the files: {command:.4f} s")


def samples_in_memory_against_files(build, folder):
    """kde (Botev, 16,384 points) and mda (every method) of 200 samples of
    300 grains: in memory, and pdstats on the same samples' files."""
    tool = str((build / "pdstats").resolve())
    rng = np.random.default_rng(5)
    samples, paths = {}, []
    for i in range(200):
        values = (rng.choice([300, 1100, 1800], 300) *
                  rng.normal(1, 0.05, 300)).astype(np.float32)
        errors = (0.02 * values).astype(np.float32)
        path = Path(folder) / f"s{i}"
        pdprofile.write_sample(path, values, errors)
        samples[f"s{i}"] = (values, errors)
        paths.append(str(path))
    print("== 200 samples of 300 grains")
    for verb, call, args in (
            ("kde", lambda: pdprofile.kde(samples, 0, 4000),
             ["kde", "--range", "0:4000", "-d", str(Path(folder) / "kdes"),
              "-o", str(Path(folder) / "kdes.csv")]),
            ("mda", lambda: pdprofile.mda(samples),
             ["mda", "-o", str(Path(folder) / "mda.csv")])):
        ours, theirs = float("inf"), float("inf")
        for _ in range(RUNS):
            ours = min(ours, least(call, 1))
            theirs = min(theirs, least(lambda: subprocess.run(
                [tool, *args, *paths], stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, check=True), 1))
        print(f"{verb} in memory:                {ours:.4f} s")
        print(f"pdstats {verb} on the files:     {theirs:.4f} s "
              f"(in memory {100 * (ours / theirs - 1):+.1f} %)")


if __name__ == "__main__":
    main()
