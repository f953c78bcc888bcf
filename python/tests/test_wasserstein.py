"""The Wasserstein distances of compare and mds against the CSV pdstats
prints for the same profiles, and their known answers."""

import math

import numpy as np
import pandas as pd
import pytest

import pdprofile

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


def test_w1_and_w2_follow_kuiper_p_method(tools, profiled):
    files, computed = profiled
    want = tools.table("compare", *files)
    columns = list(want.columns)
    assert columns[columns.index("kuiper_p_method") + 1:] == ["w1", "w2"]
    ours = pdprofile.compare(computed)
    _same(ours[["a", "b", "w1", "w2"]], want[["a", "b", "w1", "w2"]])
    assert (ours["w2"] >= ours["w1"]).all()
    assert (ours["w1"] > 0).all()


@pytest.mark.parametrize("metric", ["w1", "w2"])
def test_wasserstein_matrix_is_pdstats_matrix(tools, profiled, metric):
    files, computed = profiled
    want = tools.table("compare", "--matrix", metric, *files, index=True)
    want.index.name = None
    ours = pdprofile.compare(computed, matrix=metric)
    _same(ours, want)
    assert np.all(np.diag(ours.to_numpy()) == 0)
    pairs = pdprofile.compare(computed)
    assert ours.iloc[0, 1] == pairs[metric][0]


def test_mds_of_w2_is_pdstats_map(tools, profiled):
    files, computed = profiled
    want = tools.table("map", "--metric", "w2", *files, "-o", "map.svg")
    _same(pdprofile.mds(computed, metric="w2"), want)
    # The W2 distances are the map's dissimilarities as they are: three
    # points are placed exactly at them.
    w2 = pdprofile.compare(computed, matrix="w2").to_numpy()
    xy = want[["x", "y"]].to_numpy()
    for i, j in [(0, 1), (0, 2), (1, 2)]:
        assert math.dist(xy[i], xy[j]) == pytest.approx(w2[i, j], rel=1e-9)


def test_mds_refuses_w1_naming_w2():
    values = [np.array([1.0, 2.0]), np.array([3.0, 5.0])]
    errors = [np.ones(2), np.ones(2)]
    profiles = [pdprofile.profile(v, e, 0, 10, name=str(k))
                for k, (v, e) in enumerate(zip(values, errors))]
    with pytest.raises(pdprofile.Error, match="w2"):
        pdprofile.mds(profiles, metric="w1")
