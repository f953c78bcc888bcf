"""Samples in memory: pooled as ``pdstats pool`` pools their files and
checked as ``pdstats check`` checks them, read on many threads at once, and
tables' options refused by the library in the package's keywords."""

import subprocess
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import pytest
from conftest import tools_path

import pdprofile


def test_pool_of_samples_in_memory_is_the_commands_pool(tools, tmp_path):
    (tmp_path / "POR-1").write_text("412.3 6.1 Z01\n300.2 5 Z02\n")
    (tmp_path / "POR-2").write_text("1021 12 Z01\n\n560.5 8.2\n")
    tools.run("pdstats", "pool", "POR-1", "POR-2", "-o", "POR")
    command = pdprofile.read_sample(tmp_path / "POR")
    group = pdprofile.pool([pdprofile.read_sample(tmp_path / "POR-1"),
                            pdprofile.read_sample(tmp_path / "POR-2")],
                           name="POR")
    assert group.name == "POR"
    assert group.labels == command.labels == [
        "POR-1:Z01", "POR-1:Z02", "POR-2:Z01", "POR-2:3"]
    assert np.array_equal(group.values, command.values)
    assert np.array_equal(group.errors, command.errors)
    # Written, it is the command's file byte for byte.
    group.write(tmp_path / "mine")
    assert (tmp_path / "mine").read_bytes() == (tmp_path / "POR").read_bytes()


def test_pool_names_grains_by_the_callers_names():
    a = pdprofile.Sample("a", np.float32([1, 2]), np.float32([0.5, 0.5]),
                         labels=["g1", ""])
    b = pdprofile.Sample("b", np.float32([3]), np.float32([1]))
    group = pdprofile.pool({"north": a, "south": b})
    # A grain without a label (and a sample without lines) by its place.
    assert group.labels == ["north:g1", "north:2", "south:1"]
    values_only = pdprofile.Sample("v", np.float32([1]), None)
    with pytest.raises(pdprofile.Error, match="^v is "):
        pdprofile.pool([a, values_only])
    with pytest.raises(pdprofile.Error, match="no pairs"):
        pdprofile.pool({"empty": pdprofile.Sample(
            "e", np.float32([]), np.float32([]))})


def test_threads_read_different_samples_at_once(tmp_path):
    paths = []
    for i in range(8):
        path = tmp_path / f"s{i}"
        path.write_text("".join(f"{100 + i + k}.5 {1 + k % 7} G{k}\n"
                                for k in range(2000)))
        paths.append(path)
    alone = [pdprofile.read_sample(p) for p in paths]
    with ThreadPoolExecutor(8) as pool:
        together = list(pool.map(pdprofile.read_sample, paths * 4))
    for i, s in enumerate(together):
        want = alone[i % 8]
        assert np.array_equal(s.values, want.values)
        assert np.array_equal(s.errors, want.errors)
        assert s.labels == want.labels


# Options no table can be read by, refused before any is read, by the
# library's check, in this package's keywords.
REFUSED = [
    (dict(error_percent=0), "error_percent needs a number above 0, not 0"),
    (dict(error=float("nan")), "error needs a number above 0, not nan"),
    (dict(best_age_cutoff=-3), "best_age_cutoff needs a number above 0"),
    (dict(max_discordance=0), "max_discordance needs a number above 0"),
    (dict(error_percent=2, error=1),
     "error_percent and error cannot both be given"),
    (dict(values_only=True, error=5),
     "values_only writes no errors: it cannot go with error_percent or "
     "error"),
]


@pytest.mark.parametrize("options, message", REFUSED)
def test_table_options_are_refused_in_keywords(tmp_path, options, message):
    with pytest.raises(ValueError, match="^" + message):
        pdprofile.read_table(tmp_path / "absent.csv", **options)


# Samples with findings of each kind, and one without.
CHECKED = [
    "10 2\n12.5 1.5\n",
    "1,5 0,2\n2,5 0,3\n",
    "300,,5\n1 2\n",
    "10\n2\n7\n",
    "1 0\n2 0\n3 1\n",
    "Sample,Age,Err\nS1,10,2\nS1,12,3\n",
]


@pytest.mark.parametrize("text", CHECKED)
def test_check_of_bytes_is_the_commands_check_of_the_file(tmp_path, text,
                                                          monkeypatch):
    (tmp_path / "s").write_text(text)
    done = subprocess.run([tools_path("pdstats"), "check", "s"],
                          cwd=tmp_path, capture_output=True, text=True)
    report = done.stdout.splitlines()
    c = pdprofile.check(text.encode(), name="s")
    assert c.clean == (done.returncode == 0) == bool(c)
    assert report[0].startswith(f"s: {c.pairs} pair")
    # The file checked by its name finds the same.
    monkeypatch.chdir(tmp_path)
    by_path = pdprofile.check("s")
    assert by_path.findings.finding.tolist() == c.findings.finding.tolist()
    # Each finding is a line of the command's report, in its order.
    lines = [f"s:{row.line}: {row.finding}" if row.line else
             f"s: {row.finding}" for row in c.findings.itertuples()]
    assert [r.split(" (so do ")[0] for r in report[1:len(lines) + 1]] == \
        lines
    if c.table is not None:
        assert report[-1].startswith(f"s: a table pdstats import reads "
                                     f"({c.table['layout']}, ")
