"""The whole API on data in memory writes no file: run in a child whose
temporary folder and working folder cannot be written, every call must
succeed and both folders stay empty."""

import os
import stat
import subprocess
import sys
import textwrap

SCRIPT = textwrap.dedent("""
    import tempfile
    import warnings
    import numpy as np
    import pandas as pd
    import pdprofile

    tempfile.tempdir = None  # TMPDIR, which cannot be written, decides

    def refused(*args, **kwargs):
        raise AssertionError("a scratch file or folder was asked for")

    # Even where the folder could be written (as root), none is asked for.
    for name in ("mkdtemp", "mkstemp", "TemporaryDirectory",
                 "NamedTemporaryFile", "TemporaryFile"):
        setattr(tempfile, name, refused)
    warnings.simplefilter("ignore")
    rng = np.random.default_rng(7)
    pairs = {}
    for name, centre in (("A", 100.0), ("B", 130.0), ("C", 180.0)):
        values = np.concatenate([rng.normal(centre, 8, 60),
                                 rng.normal(centre + 60, 10, 40)])
        pairs[name] = pdprofile.Sample(name, values.astype(np.float32),
                                       np.full(100, 3, np.float32))
    profiles = {n: s.profile(0, 400) for n, s in pairs.items()}
    x, density, cumulative = pdprofile.profile(pairs["A"].values,
                                               pairs["A"].errors, 0, 400)
    pdprofile.compare(profiles)
    pdprofile.compare(profiles, samples=False)
    pdprofile.peaks(profiles)
    pdprofile.mds(profiles)
    pdprofile.plot(profiles)
    pdprofile.plot(profiles, stack=True, rug=True, peaks=True)
    pdprofile.plot_map(profiles)
    pdprofile.plot_shepard(profiles)
    pdprofile.ks(pairs["A"], pairs["B"])
    pdprofile.kuiper(pairs["A"], pairs["B"])
    kdes = pdprofile.kde(pairs, 0, 400)
    pdprofile.compare(kdes)
    pdprofile.plot(kdes)
    pdprofile.mda(pairs)
    pdprofile.plot_mda(pairs)
    frame = pd.DataFrame({"sample": ["A"] * 5 + ["B"] * 5,
                          "age": np.arange(10) * 10.0 + 50,
                          "error": np.full(10, 2.0)})
    table = pdprofile.read_table(frame)
    pdprofile.compare({n: s.profile(0, 400) for n, s in table.items()})
    print("done")
""")


def test_the_api_in_memory_writes_no_file(tmp_path):
    locked = tmp_path / "locked"
    locked.mkdir()
    env = dict(os.environ, TMPDIR=str(locked), TEMP=str(locked),
               TMP=str(locked), HOME=str(locked))
    locked.chmod(stat.S_IRUSR | stat.S_IXUSR)
    try:
        done = subprocess.run([sys.executable, "-P", "-c", SCRIPT], cwd=locked,
                              env=env, capture_output=True, text=True,
                              timeout=300)
    finally:
        locked.chmod(stat.S_IRWXU)
    assert done.returncode == 0, done.stderr
    assert done.stdout.strip() == "done"
    assert os.listdir(locked) == []
