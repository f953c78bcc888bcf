"""compare, peaks, mds, plot_map and plot_shepard on profiles in memory:
no file is made, the names are the caller's from the start, and the map of
profiles computed here is byte for byte pdstats' map of the files
pdprofile writes of them."""

import tempfile
import warnings

import pandas as pd
import pytest

import pdprofile
from conftest import ages

RANGE = (0, 4000)
# Names much longer and shorter than any scratch file's: each label's
# place beside its point depends on its width.
NAMES = ("Lake Tahoe upper fan", "B", "Sierra foothills 7")


@pytest.fixture
def computed():
    """Profiles computed here under the caller's names, with their
    samples."""
    out = {}
    for i, (name, centres) in enumerate(zip(NAMES, ([300, 1100, 1800],
                                                    [450, 1100],
                                                    [600, 1700, 2700])), 1):
        values, errors = ages(i, 40 + 10 * i, centres)
        out[name] = pdprofile.profile(values, errors, *RANGE, name=name)
    return out


def _as_files(tools, computed):
    """The files pdprofile writes of the profiles, each sample beside."""
    for name, p in computed.items():
        p.write(tools.folder / f"{name}.prob")
        pdprofile.write_sample(tools.folder / name, p.values, p.errors)
    return [f"{name}.prob" for name in computed]


def test_no_file_is_made(computed, tmp_path, monkeypatch):
    kdes = pdprofile.kde({n: (p.values, p.errors) for n, p in
                          computed.items()}, *RANGE)
    # Nowhere to write: a scratch folder or file would fail.
    monkeypatch.setattr(tempfile, "tempdir", str(tmp_path / "not-there"))
    monkeypatch.chdir(tmp_path)
    for writer in ("write_profile", "write_sample"):
        monkeypatch.setattr(pdprofile._core, writer, None)
    for profiles in (computed, kdes):
        pdprofile.compare(profiles)
        pdprofile.compare(profiles, matrix="ks")
        pdprofile.peaks(profiles)
        pdprofile.mds(profiles, metric="ks")
        pdprofile.plot_map(profiles)
        pdprofile.plot_shepard(profiles, nonmetric=True)
    assert list(tmp_path.iterdir()) == []


@pytest.mark.parametrize("keywords, options", [
    ({}, ()),
    (dict(metric="ks", nonmetric=True), ("--metric", "ks", "--nonmetric")),
])
def test_the_map_in_memory_is_pdstats_map_of_the_files(tools, computed,
                                                        keywords, options):
    files = _as_files(tools, computed)
    want = tools.table("map", *options, *files, "-o", "map.svg",
                       "--shepard", "shepard.svg")
    assert pdprofile.plot_map(computed, **keywords).svg == \
        (tools.folder / "map.svg").read_text()
    assert pdprofile.plot_shepard(computed, **keywords).svg == \
        (tools.folder / "shepard.svg").read_text()
    pd.testing.assert_frame_equal(pdprofile.mds(computed, **keywords), want,
                                  check_exact=True, check_dtype=False)


def test_tables_and_refusals_name_the_callers_profiles(tools, computed):
    files = _as_files(tools, computed)
    for ours, want in ((pdprofile.compare(computed),
                        tools.table("compare", *files)),
                       (pdprofile.peaks(computed, min_pairs=1),
                        tools.table("peaks", "--min-pairs", "1", *files))):
        pd.testing.assert_frame_equal(ours, want, check_exact=True,
                                      check_dtype=False)
    matrix = pdprofile.compare(list(computed.values()), matrix="likeness")
    assert list(matrix.index) == list(matrix.columns) == list(NAMES)
    first, second, _ = computed.values()
    with pytest.raises(pdprofile.Error,
                       match="^sample 1 is not the sample of B"):
        pdprofile.compare([second, first],
                          samples=[(first.values, first.errors), None])
    with pytest.raises(pdprofile.Error, match="^metric needs one of"):
        pdprofile.mds(computed, metric="ks_p")
    with pytest.raises(pdprofile.Error, match="^min_pairs needs a whole"):
        pdprofile.peaks(computed, min_pairs=2.5)


def test_a_file_without_its_sample_is_a_warning(tools, computed):
    files = _as_files(tools, computed)
    (tools.folder / "B").unlink()
    paths = [str(tools.folder / f) for f in files]
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always", pdprofile.SampleNote)
        table = pdprofile.compare(paths)
    assert [str(w.message) for w in told] == [
        f"no sample found for {paths[1]} (no file {tools.folder / 'B'}): "
        "its n, KS and Kuiper columns stay empty; give its sample with "
        "samples=[...] FILE..., or samples=False for none"]
    assert table.n_a.isna().tolist() == [True, False, True]
