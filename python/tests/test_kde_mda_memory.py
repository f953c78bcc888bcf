"""kde, mda and plot_mda of samples in memory call the library on the
arrays: no file is made anywhere, the names in tables, records, pictures,
notes and messages are the caller's, and the numbers are pdstats' on the
sample files of the same arrays."""

import os
import tempfile
import warnings

import numpy as np
import pandas as pd
import pytest

import pdprofile
from conftest import ages


def _same(ours, theirs):
    pd.testing.assert_frame_equal(ours.reset_index(drop=True),
                                  theirs.reset_index(drop=True),
                                  check_exact=True, check_dtype=False)


@pytest.fixture
def nowhere(tmp_path, monkeypatch):
    """The temporary folder gone and the current folder empty: any file
    made would fail or be seen."""
    here = tmp_path / "here"
    here.mkdir()
    monkeypatch.chdir(here)
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path / "no-such-folder"))
    monkeypatch.setenv("TMPDIR", str(tmp_path / "no-such-folder"))
    yield here
    assert os.listdir(here) == []
    assert not (tmp_path / "no-such-folder").exists()


def test_the_whole_api_makes_no_file(nowhere):
    samples = {"Río 3": ages(1, 60, [300, 1100]),
               "S, 2": pdprofile.Sample("S, 2", *ages(2, 40, [600, 1700]),
                                        labels=[f"Z{i}" for i in range(40)]),
               "only values": (ages(3, 30, [900])[0], None)}
    kdes = pdprofile.kde(samples, 0, 4000)
    assert list(kdes) == ["Río 3", "S, 2", "only values"]
    assert kdes.bandwidths["sample"].tolist() == list(samples)
    for name, k in kdes.items():
        assert k.name == name
        assert f"\nsample={name}\n" in k.record
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always", pdprofile.MdaNote)
        table = pdprofile.mda(samples)
        picture = pdprofile.plot_mda(samples, methods=["YSG", "YC2s3"])
    assert table["sample"].unique().tolist() == list(samples)
    assert any(str(w.message).startswith("only values: values only")
               for w in told)
    assert "Río 3" in picture.svg and "S, 2" in picture.svg
    # The grains' names of a Sample, in their lines' order.
    ysg = table.set_index(["sample", "method"]).loc[("S, 2", "YSG")]
    assert ysg["grains"].startswith("Z")


def test_messages_name_the_callers_sample(nowhere):
    with pytest.raises(pdprofile.Error, match="^flat: Botev's bandwidth "
                       "needs two different values, and its 3 grains are "
                       "all equal; give bandwidth=H"):
        pdprofile.kde({"flat": ([5.0, 5.0, 5.0], [1.0, 1.0, 1.0])}, 0, 10)
    with pytest.raises(pdprofile.Error, match="^sample holed:2: the value is NaN"):
        pdprofile.mda({"holed": ([100.0, np.nan], [1.0, 1.0])})
    with pytest.raises(pdprofile.Error,
                       match="points and step cannot both be given"):
        pdprofile.kde({"a": ([5.0, 6.0], [1.0, 1.0])}, 0, 10, points=11,
                      step=1)
    with pytest.raises(pdprofile.Error, match="same_bandwidth=True goes "
                       "with Botev's bandwidth"):
        pdprofile.kde({"a": ([5.0, 6.0], [1.0, 1.0])}, 0, 10, bandwidth=1,
                      same_bandwidth=True)


def test_in_memory_is_pdstats_on_the_written_files(tools):
    values, errors = ages(4, 50, [450, 1200])
    labels = [f"G{i:02d}" if i % 7 else "" for i in range(50)]
    pdprofile.write_sample(tools.folder / "L1", values, errors, labels=labels)
    sample = pdprofile.Sample("L1", values, errors, labels=labels)
    want = tools.table("mda", "--methods", "YSG,YC2s3,Y3Zo,YDZ", "L1")
    want["grains"] = want["grains"].fillna("").astype(str)
    _same(pdprofile.mda(sample, methods="YSG,YC2s3,Y3Zo,YDZ"), want)
    tools.run("pdstats", "kde", "--range", "0:2000", "--points", "2001",
              "L1")
    k = pdprofile.kde(sample, 0, 2000, points=2001)["L1"]
    assert k.to_text() == (tools.folder / "L1.kde").read_text()
    assert k.record == (tools.folder / "L1.kde.settings").read_text()
