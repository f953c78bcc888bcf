"""compare, peaks, mds and the two-sample tests against the CSV pdstats
prints for the same profiles: equal numbers, for profile files and for
profiles computed here."""

import numpy as np
import pandas as pd
import pytest

import pdprofile
from conftest import ages

RANGE = (0, 4000)


@pytest.fixture
def profiled(tools, three_samples):
    """The profile files pdprofile writes of S1 to S3, and the same
    profiles computed here from the samples read."""
    files = tools.pdprofile(three_samples, *RANGE)
    computed = {n: pdprofile.read_sample(tools.folder / n)
                for n in three_samples}
    computed = {n: pdprofile.profile(v, e, *RANGE, name=n)
                for n, (v, e) in computed.items()}
    return files, computed


def _same(ours, theirs):
    pd.testing.assert_frame_equal(ours, theirs, check_exact=True,
                                  check_dtype=False)


def test_compare_is_pdstats_compare(tools, profiled):
    files, computed = profiled
    want = tools.table("compare", *files)
    assert list(want.columns)[-1] == "w2"  # samples were found
    _same(pdprofile.compare(files), want)
    _same(pdprofile.compare(list(computed.values())), want)
    _same(pdprofile.compare(computed), want)
    without = tools.table("compare", "--no-samples", *files)
    _same(pdprofile.compare(computed, samples=False), without)


@pytest.mark.parametrize("metric", ["similarity", "likeness", "r2", "ks",
                                    "ks_p", "kuiper", "kuiper_p"])
def test_every_matrix_is_pdstats_matrix(tools, profiled, metric):
    files, computed = profiled
    want = tools.table("compare", "--matrix", metric, *files, index=True)
    want.index.name = None
    _same(pdprofile.compare(computed, matrix=metric), want)


def test_peaks_are_pdstats_peaks(tools, profiled):
    files, computed = profiled
    for options, keywords in [
            ((), {}),
            (("--min-height", "0.2", "--min-gap", "150", "--min-pairs", "1"),
             dict(min_height=0.2, min_gap=150, min_pairs=1)),
            (("--min-prominence", "0.5", "--min-pairs", "1"),
             dict(min_prominence=0.5, min_pairs=1)),
            (("--no-samples",), dict(samples=False))]:
        want = tools.table("peaks", *options, *files)
        _same(pdprofile.peaks(files, **keywords), want)
        _same(pdprofile.peaks(computed, **keywords), want)


@pytest.mark.parametrize("options, keywords", [
    ((), {}),
    (("--nonmetric",), dict(nonmetric=True)),
    (("--metric", "ks"), dict(metric="ks")),
])
def test_mds_is_pdstats_map(tools, profiled, options, keywords):
    files, computed = profiled
    want = tools.table("map", *options, *files, "-o", "map.svg",
                       "--shepard", "shepard.svg")
    _same(pdprofile.mds(computed, **keywords), want)
    drawn = pdprofile.plot_map(files, **keywords)
    assert drawn.svg == (tools.folder / "map.svg").read_text()
    shepard = pdprofile.plot_shepard(files, **keywords)
    assert shepard.svg == (tools.folder / "shepard.svg").read_text()


def test_ks_and_kuiper_are_compare_columns(tools, tmp_path):
    # 150 x 100 pairs: beyond the exact Kuiper p-value's 10,000 pairs, the
    # KS p-value still exact (each sample under 10,000 values).
    small = ages(1, 30, [500, 900]), ages(2, 20, [520, 1000])
    large = ages(3, 150, [500, 900]), ages(4, 100, [520, 1000])
    for (a, b), method in ((small, "exact"), (large, "asymptotic")):
        for name, pairs in (("a", a), ("b", b)):
            pdprofile.write_sample(tmp_path / name, *pairs, overwrite=True)
            pdprofile.write_profile(tmp_path / f"{name}.prob", *pairs, 0, 2000)
        row = tools.table("compare", "a.prob", "b.prob").iloc[0]
        ks = pdprofile.ks(a[0], b[0])
        kuiper = pdprofile.kuiper(pdprofile.Sample("a", *a),
                                  pdprofile.profile(*b, 0, 2000))
        assert (ks.statistic, ks.pvalue, ks.method) == (
            row.ks_d, row.ks_p, row.ks_p_method) and ks.method == "exact"
        assert (kuiper.statistic, kuiper.pvalue, kuiper.method) == (
            row.kuiper_v, row.kuiper_p, row.kuiper_p_method)
        assert kuiper.method == method
        assert (ks.n_a, ks.n_b) == (row.n_a, row.n_b)


def test_failures_name_the_callers_profiles(profiled):
    _, computed = profiled
    other = pdprofile.profile([1000.0], [50.0], 0, 3000, name="short")
    with pytest.raises(pdprofile.Error,
                       match="^S1 and short lie on different grids"):
        pdprofile.compare([computed["S1"], other])
    with pytest.raises(pdprofile.Error, match="at least two"):
        pdprofile.compare([computed["S1"]])
    with pytest.raises(pdprofile.Error, match="min_height needs a fraction"):
        pdprofile.peaks(computed, min_height=2)
    with pytest.raises(pdprofile.Error, match="ks needs the sample.*samples="):
        pdprofile.compare(computed, samples=False, matrix="ks")
    with pytest.raises(ValueError, match="one sample for each"):
        pdprofile.compare(computed, samples=[None])


def test_a_bad_sample_beside_a_profile_is_named(tools, profiled):
    files, _ = profiled
    (tools.folder / "S2").write_text("1000 10\n# a comment\n")
    with pytest.raises(pdprofile.Error,
                       match="sample .*S2:2: Illegal character"):
        pdprofile.compare(files)


def test_named_files_and_given_samples(tools, profiled):
    files, computed = profiled
    named = pdprofile.compare({"first": files[0], "second": files[1]})
    assert list(named[["a", "b"]].iloc[0]) == ["first", "second"]
    assert named.n_a[0] == len(computed["S1"].values)
    # Samples given in the profiles' order, a path, pairs and none.
    given = pdprofile.compare(files, samples=[
        tools.folder / "S1", (computed["S2"].values, computed["S2"].errors),
        None])
    want = tools.table("compare", *files)
    _same(given.iloc[:1], want.iloc[:1])
    assert given.iloc[1:][["n_a", "ks_d"]].isna().all().all()
    assert np.isfinite(given.similarity).all()
