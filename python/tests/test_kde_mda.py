"""kde and mda against pdstats kde and pdstats mda for the same samples:
the .kde files byte for byte, the tables number for number, for sample
files and for pairs in memory."""

import numpy as np
import pandas as pd
import pytest

import pdprofile
from conftest import write_pairs

RANGE = (0, 4000)


def _same(ours, theirs):
    pd.testing.assert_frame_equal(ours.reset_index(drop=True),
                                  theirs.reset_index(drop=True),
                                  check_exact=True, check_dtype=False)


@pytest.mark.parametrize("options, keywords", [
    ((), {}),
    (("--bandwidth", "40", "--points", "4001"),
     dict(bandwidth=40, points=4001)),
    (("--adaptive", "--same-bandwidth", "--step", "2.5"),
     dict(adaptive=True, same_bandwidth=True, step=2.5)),
])
def test_kde_is_pdstats_kde(tools, three_samples, monkeypatch, options,
                            keywords):
    want = tools.table("kde", "--range", "0:4000", *options, *three_samples)
    # root is text: empty, not NaN, where a fixed bandwidth needs none.
    want["root"] = want["root"].fillna("")
    monkeypatch.chdir(tools.folder)
    table = {n: tuple(pdprofile.read_sample(n)) for n in three_samples}
    for samples in (three_samples, table):
        kdes = pdprofile.kde(samples, *RANGE, **keywords)
        assert list(kdes) == three_samples
        _same(kdes.bandwidths, want.drop(columns="kde"))
        for name, k in kdes.items():
            assert k.to_text() == (tools.folder / f"{name}.kde").read_text()
            assert k.record == \
                (tools.folder / f"{name}.kde.settings").read_text()
            read = pdprofile.read_profile(tools.folder / f"{name}.kde")
            for ours, theirs in zip(k, read):
                assert (ours == theirs).all()
            assert k.bandwidth == np.float32(want.set_index("sample")
                                             .loc[name, "bandwidth"])


def test_kde_is_a_profile_to_compare(tools, three_samples):
    tools.run("pdstats", "kde", "--range", "0:4000", *three_samples)
    files = [tools.folder / f"{n}.kde" for n in three_samples]
    want = tools.table("compare", *files)
    kdes = pdprofile.kde([str(tools.folder / n) for n in three_samples],
                         *RANGE)
    _same(pdprofile.compare(kdes), want)


def test_kde_log_is_pdstats_kde_log(tools, three_samples):
    want = tools.table("kde", "--range", "1:4000", "--log", three_samples[0])
    kdes = pdprofile.kde(str(tools.folder / three_samples[0]), 1, 4000,
                         log=True)
    _same(kdes.bandwidths, want.drop(columns="kde"))
    assert kdes["S1"].to_text() == (tools.folder / "S1.kde").read_text()


@pytest.mark.parametrize("samples, range_, keywords, error, words", [
    ("missing", (0, 10), {}, pdprofile.Error, "missing: No such file"),
    ({"one": ([5.0], [1.0])}, (0, 10), {}, pdprofile.Error,
     "one: Botev's bandwidth needs two different values"),
    ({"a": ([5.0, 6.0], [1.0, 1.0])}, (10, 0), {}, ValueError,
     "xmin below xmax"),
    ({"a": ([5.0, 6.0], [1.0, 1.0])}, (0, 10),
     dict(bandwidth=1, adaptive=True), pdprofile.Error, "adaptive=True"),
    ({"a": ([5.0, 6.0], [1.0, 1.0])}, (0, 10), dict(log=True),
     pdprofile.Error, "log=True needs LOW above 0"),
])
def test_kde_refuses_with_a_clear_message(tmp_path, samples, range_,
                                          keywords, error, words):
    if samples == "missing":
        samples = str(tmp_path / "missing")
    with pytest.raises(error, match=words) as failure:
        pdprofile.kde(samples, *range_, **keywords)
    assert "pdprofile-" not in str(failure.value)


@pytest.mark.parametrize("options, keywords", [
    ((), {}),
    (("--methods", "YSG,YC2s3,YDZ,MLA", "--seed", "7"),
     dict(methods=["YSG", "YC2s3", "YDZ", "MLA"], seed=7)),
])
def test_mda_is_pdstats_mda(tools, three_samples, options, keywords):
    want = tools.table("mda", *options, *three_samples)
    # The grains have no names: the column is text, empty.
    want["grains"] = want["grains"].fillna("").astype(str)
    files = [str(tools.folder / n) for n in three_samples]
    _same(pdprofile.mda(files, **keywords), want)
    # Pairs in memory, written as pdprofile reads them: the same lines.
    pairs = {n: tuple(pdprofile.read_sample(f))
             for n, f in zip(three_samples, files)}
    _same(pdprofile.mda(pairs, **keywords), want)


def test_plot_mda_is_pdstats_picture(tools, three_samples):
    tools.run("pdstats", "mda", "--methods", "YSG,YC2s3", "--plot", "m.svg",
              "-o", "m.csv", *three_samples)
    picture = pdprofile.plot_mda([str(tools.folder / n)
                                  for n in three_samples],
                                 methods="YSG,YC2s3")
    assert picture.svg == (tools.folder / "m.svg").read_text()
    assert picture.width == 800 and picture.height > 0


@pytest.mark.parametrize("keywords, error, words", [
    (dict(methods=["YSG", "nope"]), pdprofile.Error, "methods needs"),
    (dict(seed=1.5), TypeError, "seed needs a whole number"),
])
def test_mda_refuses_with_a_clear_message(tmp_path, keywords, error, words):
    write_pairs(tmp_path / "s", [100, 101, 102], [1, 1, 1])
    with pytest.raises(error, match=words):
        pdprofile.mda(str(tmp_path / "s"), **keywords)
