"""unmix against the CSV pdstats unmix prints for the same profiles: equal
numbers for profile files and for profiles computed here, the caller's
names in the tables, and pdstats' refusals."""

import numpy as np
import pandas as pd
import pytest

import pdprofile

RANGE = (0, 4000)


@pytest.fixture
def mixed(tools, three_samples):
    """S1 and S2 as sources, S3 as the sink: their files and the same
    profiles computed here."""
    files = tools.pdprofile(three_samples, *RANGE)
    computed = {}
    for n in three_samples:
        values, errors = pdprofile.read_sample(tools.folder / n)
        computed[n] = pdprofile.profile(values, errors, *RANGE, name=n)
    return files, computed


def _same(ours, theirs):
    pd.testing.assert_frame_equal(ours.reset_index(drop=True), theirs,
                                  check_exact=True, check_dtype=False)


@pytest.mark.parametrize("metric, options, keywords", [
    ("ks", [], {}), ("cvm", [], {}), ("likeness", [], {}), ("l2", [], {}),
    ("kuiper", ["--method", "montecarlo", "--trials", "500", "--seed", "7"],
     dict(method="montecarlo", trials=500, seed=7)),
    ("ks", ["--bootstrap", "20", "--perturb"],
     dict(bootstrap=20, perturb=True)),
])
def test_unmix_is_pdstats_unmix(tools, mixed, metric, options, keywords):
    files, computed = mixed
    fit = tools.folder / "fit.csv"
    want = tools.table("unmix", "--metric", metric, "--ranges", "--fit", fit,
                       *options, "--sources", files[0], files[1], "--",
                       files[2])
    want_fit = pd.read_csv(fit, keep_default_na=False, na_values=["NaN", ""],
                           float_precision="round_trip")
    for sources, sinks in (
            (files[:2], files[2:]),
            ({"S1": computed["S1"], "S2": computed["S2"]},
             {"S3": computed["S3"]})):
        got = pdprofile.unmix(sources, sinks, metric=metric, ranges=True,
                              **keywords)
        _same(got.weights, want)
        _same(got.fit.astype({c: "float64" for c in
                              ("n_sink", "trials", "kept")}), want_fit)
        assert got.notes == []


def test_names_models_and_refusals(mixed):
    _, computed = mixed
    got = pdprofile.unmix({"north": computed["S1"], "south": computed["S2"]},
                          {"river": computed["S3"]}, metric="l2",
                          models=True)
    assert list(got.weights.source) == ["north", "south"]
    assert list(got.fit.sink) == ["river"]
    model = got.models["river"]
    w = got.weights.weight.to_numpy()
    np.testing.assert_allclose(
        model.density,
        w[0] * computed["S1"].density + w[1] * computed["S2"].density,
        rtol=1e-6, atol=1e-12)
    with pytest.raises(pdprofile.Error, match="at least two sources"):
        pdprofile.unmix([computed["S1"]], [computed["S3"]])
    with pytest.raises(pdprofile.Error, match="needs the sample of every"):
        pdprofile.unmix([computed["S1"], computed["S2"]], [computed["S3"]],
                        samples=False)


def test_endmembers_is_pdstats_endmembers(tools, mixed):
    files, computed = mixed
    fit = tools.folder / "ranks.csv"
    want = tools.table("endmembers", "--ranks", "1:3", "--fit", fit, *files)
    want_ranks = pd.read_csv(fit, keep_default_na=False,
                             na_values=["NaN", ""],
                             float_precision="round_trip")
    for sinks in (files, computed):
        got = pdprofile.endmembers(sinks, ranks=(1, 3))
        _same(got.weights, want)
        ranks = got.ranks.assign(
            breakpoint=np.where(got.ranks.breakpoint, "yes", ""))
        _same(ranks, want_ranks.fillna(""))
        assert len(got.members) == 3
        assert any("trusted above 150 grains" in n for n in got.notes)
