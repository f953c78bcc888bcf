"""Profiles against the files pdprofile writes: every row's text and every
byte, for each kind of input array; and the inputs refused."""

import os
import subprocess
import sys
import threading
import time

import numpy as np
import pandas as pd
import pytest

import pdprofile
from conftest import ages, tools_path, write_pairs

# (sample text, xmin, xmax): the short grid and the long one, a range off
# zero and below it, pairs past the engine's batches of 65,536, a pair of
# infinite value, text that only pdprofile's reader reads so.
CASES = {
    "readme run1": ("10.0 2.0\n12.5 1.5\n", 0, 20),
    "long grid": (None, 0, 4000),
    "below zero": ("-3.5 0.25\n-1 0.5\n2 1\n", -6.5, 3.25),
    "odd range": ("100.1 3.3\n107.7 0.9\n", 97.3, 141.9),
    "infinite value": ("inf 1\n5 1\n", 0, 10),
    "reader forms": ("1.25d1 2\n125-1\n1.5\n13,1 x\r14 1\n", 0, 30),
    "many pairs": (70000, 0, 3000),
}


def _sample(tmp_path, text):
    if text is None:
        values, errors = ages(7, 500, [300, 1100, 1800, 2700])
    elif isinstance(text, int):
        values, errors = ages(8, text, [400, 1200, 2500])
    else:
        (tmp_path / "s").write_bytes(text.encode())
        return
    write_pairs(tmp_path / "s", values, errors)


@pytest.mark.parametrize("case", CASES)
def test_profile_is_the_file_pdprofile_writes(tools, tmp_path, case):
    text, xmin, xmax = CASES[case]
    _sample(tmp_path, text)
    (made,) = tools.pdprofile(["s"], xmin, xmax)
    values, errors = pdprofile.read_sample(tmp_path / "s")
    p = pdprofile.profile(values, errors, xmin, xmax)
    # Every row's floats formatted by the command's own number writer:
    # equal text, row by row.
    assert p.to_text() == made.read_text()
    # And the file written is the command's, byte for byte.
    pdprofile.write_profile(tmp_path / "py.prob", p)
    assert (tmp_path / "py.prob").read_bytes() == made.read_bytes()
    assert p.x.dtype == np.float32 and len(p) == len(made.read_text()
                                                     .splitlines())


def test_written_profiles_follow_the_commands_settings(tools, tmp_path):
    # Line ends and number forms of the run-time options, read as the
    # process starts: the command and a fresh interpreter under the same.
    write_pairs(tmp_path / "s", [10.0, 12.5], [2.0, 0.5])
    settings = dict(os.environ, KORVEN_RT_FLAGS="-maceol -noleadzero")
    subprocess.run([tools_path("pdprofile")], input=b"s\r0\r20\rstop\r",
                   cwd=tmp_path, env=settings, check=True,
                   stdout=subprocess.DEVNULL)
    subprocess.run([sys.executable, "-P", "-c",
                    "import pdprofile; pdprofile.write_profile('py.prob', "
                    "*pdprofile.read_sample('s'), 0, 20)"],
                   cwd=tmp_path, env=settings, check=True)
    made = (tmp_path / "s.prob").read_bytes()
    assert b"\n" not in made and b" .5" in made
    assert (tmp_path / "py.prob").read_bytes() == made


def test_every_array_form_gives_the_same_rows():
    values, errors = ages(3, 3000, [500, 1500])
    base = pdprofile.profile(values, errors, 0, 2500)
    wide = np.stack([values, np.zeros_like(values)], axis=1)
    forms = {
        "float64": (values.astype(np.float64), errors.astype(np.float64)),
        "strided": (wide[:, 0], np.repeat(errors, 3)[::3]),
        "list": (values.tolist(), errors.tolist()),
        "Series": (pd.Series(values), pd.Series(errors)),
        "big-endian": (values.astype(">f4"), errors.astype(">f8")),
    }
    for name, (v, e) in forms.items():
        p = pdprofile.profile(v, e, 0, 2500)
        assert p.to_text() == base.to_text(), name
        assert np.array_equal(p.density, base.density), name


@pytest.mark.parametrize("values, errors, xmin, xmax, kind, message", [
    ([1.0, 2.0], [1.0], 0, 10, ValueError, "differ in length"),
    ([1.0, np.nan], [1.0, 1.0], 0, 10, ValueError, r"values\[1\] is NaN"),
    ([1.0, 2.0], [np.nan, 1.0], 0, 10, ValueError, r"errors\[0\] is NaN"),
    ([1.0, 2.0], [1.0, 0.0], 0, 10, ValueError, r"errors\[1\] is 0"),
    ([1.0, 2.0], [1.0, -0.5], 0, 10, ValueError, r"errors\[1\] is below 0"),
    ([1.0], np.array([-np.inf]), 0, 10, ValueError, r"errors\[0\] is below 0"),
    # Below 0 as a double, -0 as the float32 pdprofile reads.
    ([1.0], np.array([-1e-50]), 0, 10, ValueError, r"errors\[0\] is 0"),
    ([], [], 0, 10, ValueError, "no pairs"),
    ([1.0], [1.0], 10, 0, ValueError, "xmin below xmax"),
    ([1.0], [1.0], 5, 5, ValueError, "xmin below xmax"),
    ([1.0], [1.0], 0, np.inf, ValueError, "finite"),
    ([1.0], [1.0], 0, 1e39, ValueError, "finite float32"),
    ([1.0], [1.0], 1, 1 + 1e-9, ValueError, "xmin below xmax"),
    ([[1.0]], [[1.0]], 0, 10, ValueError, "one-dimensional"),
    (["a"], ["b"], 0, 10, TypeError, "numbers"),
])
def test_bad_input_is_a_clear_exception(values, errors, xmin, xmax, kind,
                                        message):
    with pytest.raises(kind, match=message):
        pdprofile.profile(values, errors, xmin, xmax)


def test_read_profile_reads_the_numbers_of_the_file(tools, tmp_path):
    write_pairs(tmp_path / "run1", [10.0, 12.5], [2.0, 1.5])
    (made,) = tools.pdprofile(["run1"], 0, 20)
    p = pdprofile.read_profile(made)
    rows = np.loadtxt(made)
    assert p.name == "run1" and p.x.dtype == np.float64
    assert np.array_equal(np.column_stack(list(p)), rows)
    (tmp_path / "bad.prob").write_text("1 2 3\n4 5\n")
    with pytest.raises(pdprofile.Error, match="bad.prob.*2"):
        pdprofile.read_profile(tmp_path / "bad.prob")


def test_write_profile_replaces_whole_and_refuses_other_names(tmp_path):
    p = pdprofile.profile([10.0, 12.5], [2.0, 1.5], 0, 20)
    target = tmp_path / "run1.prob"
    target.write_text("old\n")
    os.chmod(target, 0o600)
    pdprofile.write_profile(target, [10.0, 12.5], [2.0, 1.5], 0, 20)
    assert target.read_text() == p.to_text()
    assert os.stat(target).st_mode & 0o777 == 0o600
    with pytest.raises(ValueError, match=r"\.prob"):
        pdprofile.write_profile(tmp_path / "run1", p)
    with pytest.raises(pdprofile.Error, match="cannot write .*nowhere"):
        pdprofile.write_profile(tmp_path / "nowhere" / "a.prob", p)
    assert not (tmp_path / "nowhere").exists()
    read = pdprofile.read_profile(target)
    with pytest.raises(TypeError, match="read from"):
        pdprofile.write_profile(tmp_path / "again.prob", read)


def test_the_engine_runs_without_the_interpreter_lock():
    values, errors = ages(5, 300000, [300, 1100, 1800, 2700], spread=0.2)
    inside = threading.Event()
    done = threading.Event()

    def work():
        inside.set()
        pdprofile.profile(values, errors, 0, 4000)
        done.set()

    worker = threading.Thread(target=work)
    worker.start()
    inside.wait()
    spins = 0
    while not done.is_set():
        spins += 1
        time.sleep(0)
    worker.join()
    # Held, the lock would let this thread run only before and after.
    assert spins > 100
