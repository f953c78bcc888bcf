"""What a sample's size can miss: ``check()``'s ``sample_size``, the
figures of ``pdstats check``'s line, and their options in keywords."""

import subprocess

import pytest
from conftest import tools_path

import pdprofile


def grains(n):
    return "".join(f"{100 + i} 2\n" for i in range(n)).encode()


@pytest.mark.parametrize("n, miss_some, largest", [
    (60, 0.639395, 0.08577),
    (100, 0.113463, 0.05647),
    (117, 0.048675, 0.04978),
])
def test_the_figures_of_a_five_percent_population(n, miss_some, largest):
    s = pdprofile.check(grains(n), name="s").sample_size
    assert s["grains"] == n
    assert round(s["miss_some"], 6) == miss_some
    assert s["largest_missed"] == largest
    assert s["grains_needed"] == 117
    assert s["miss_one"] == pytest.approx(0.95 ** n, rel=1e-12)


def test_the_line_of_the_command_says_the_same(tmp_path):
    (tmp_path / "s").write_bytes(grains(20))
    done = subprocess.run(
        [tools_path("pdstats"), "check", "--fraction", "0.2", "s"],
        cwd=tmp_path, capture_output=True, text=True)
    assert done.returncode == 0
    s = pdprofile.check(tmp_path / "s", fraction=0.2).sample_size
    line = done.stdout.splitlines()[1]
    assert f"probability up to {s['miss_some']:.6f};" in line
    assert f"larger than {s['largest_missed'] * 100:.4g}%;" in line
    assert f"; {s['grains_needed']} grains are needed" in line


def test_none_without_pairs_or_when_not_asked():
    assert pdprofile.check(b"Age Err\n", name="h").sample_size is None
    assert pdprofile.check(grains(5), sample_size=False).sample_size is None
    # Never a finding.
    assert pdprofile.check(grains(5)).clean


@pytest.mark.parametrize("keywords, message", [
    (dict(fraction=0), "--fraction needs a fraction of the grains from "
                       "0.0001 to below 1, not 0"),
    (dict(confidence=1.5), "--confidence needs a number between 0 and 1, "
                           "not 1.5"),
])
def test_options_out_of_range_are_refused(keywords, message):
    with pytest.raises(pdprofile.Error, match="^" + message):
        pdprofile.check(grains(5), **keywords)
