"""plot of profiles in memory: pdplot's SVG of the same profiles written
as files, byte for byte, made without a file; legends, labels, messages and
notes in the caller's names."""

import tempfile
import warnings

import pytest

import pdprofile


@pytest.fixture
def computed(tools, three_samples):
    """The three samples' profiles computed here, by name, and the files
    pdprofile writes of them (each beside its sample)."""
    files = tools.pdprofile(three_samples, 0, 4000)
    profiles = {name: pdprofile.profile(*pdprofile.read_sample(
        tools.folder / name), 0, 4000) for name in three_samples}
    return profiles, files


@pytest.fixture
def no_scratch(tmp_path, monkeypatch):
    """A temporary folder that cannot be made: a plot that writes a scratch
    file fails."""
    gone = tmp_path / "no-such-folder"
    monkeypatch.setenv("TMPDIR", str(gone))
    monkeypatch.setattr(tempfile, "tempdir", str(gone))


@pytest.mark.parametrize("options, keywords", [
    ((), {}),
    (("--stack", "--title", "Site <4> & 5", "--label", "S2=Site 7"),
     dict(stack=True, title="Site <4> & 5", labels={"S2": "Site 7"})),
    (("--rug", "--histogram", "150", "--no-cumulative", "--width", "1000"),
     dict(rug=True, histogram=150, cumulative=False, width=1000)),
    (("--peaks", "--xrange", "200:3000", "--stack", "--height", "700"),
     dict(peaks=True, xrange=(200, 3000), stack=True, height=700)),
])
def test_plot_in_memory_is_pdplots_svg_of_the_files(tools, computed, no_scratch,
                                                    options, keywords):
    profiles, files = computed
    tools.run("pdplot", *options, "-o", "fig.svg", *files)
    before = sorted(p.name for p in tools.folder.iterdir())
    picture = pdprofile.plot(profiles, **keywords)
    assert picture.svg == (tools.folder / "fig.svg").read_text()
    assert sorted(p.name for p in tools.folder.iterdir()) == before
    assert picture.width == keywords.get("width", 800)
    # Samples given as pairs are pdplot's --samples, read and shown.
    tools.run("pdplot", *options, "-o", "given.svg", *files, "--samples",
              *profiles)
    given = [(p.values, p.errors) for p in profiles.values()]
    assert pdprofile.plot(profiles, samples=given, **keywords).svg == \
        (tools.folder / "given.svg").read_text()


def test_names_are_the_callers(computed, no_scratch):
    profiles, _ = computed
    ours = {"Zircons <A>": profiles["S1"], "S2": profiles["S2"]}
    svg = pdprofile.plot(ours, labels={"S2": "Site 7"}).svg
    assert ">Zircons &lt;A&gt;<" in svg and ">Site 7<" in svg
    assert "pdprofile-" not in svg
    with pytest.raises(pdprofile.Error, match="^labels S9: no profile"):
        pdprofile.plot(ours, labels={"S9": "x"})
    s1, s3 = profiles["S1"], profiles["S3"]
    with pytest.raises(pdprofile.Error,
                       match="^sample 2 is not the sample of S2"):
        pdprofile.plot(ours, samples=[(s1.values, s1.errors),
                                      (s3.values, s3.errors)])
    with pytest.raises(pdprofile.Error, match="^width needs a whole number"):
        pdprofile.plot(ours, width=100)
    with pytest.raises(pdprofile.Error, match="^histogram needs a bin width"):
        pdprofile.plot(ours, histogram=0)
    with pytest.raises(pdprofile.Error, match="^xrange needs LOW:HIGH"):
        pdprofile.plot(ours, xrange=(3000, 200))


def test_a_sample_not_found_is_a_note(tools, computed):
    _, files = computed
    (tools.folder / "S1").unlink()
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        picture = pdprofile.plot(files, peaks=True)
    assert len(picture.notes) == 1
    assert picture.notes[0].startswith(f"pdplot: no sample found for "
                                       f"{files[0]}")
    assert "min_pairs" in picture.notes[0]
    assert [str(w.message) for w in told] == picture.notes
    # Without samples nothing is looked for, and nothing told.
    assert pdprofile.plot(files, peaks=True, samples=False).notes == []


@pytest.mark.parametrize("keywords", [{}, dict(rug=True, peaks=True)])
def test_kdes_in_memory_draw_as_their_files(tools, three_samples, keywords):
    tools.run("pdstats", "kde", "--range", "0:4000", *three_samples)
    files = [tools.folder / f"{n}.kde" for n in three_samples]
    options = [f"--{k}" for k in keywords]
    tools.run("pdplot", *options, "-o", "kde.svg", *files)
    for samples in ([str(tools.folder / n) for n in three_samples],
                    {n: pdprofile.read_sample(tools.folder / n)
                     for n in three_samples}):
        kdes = pdprofile.kde(samples, 0, 4000)
        assert pdprofile.plot(kdes, **keywords).svg == \
            (tools.folder / "kde.svg").read_text()
    with pytest.raises(ValueError, match="KDE in memory"):
        pdprofile.plot(kdes, samples=[str(tools.folder / n)
                                      for n in three_samples])
