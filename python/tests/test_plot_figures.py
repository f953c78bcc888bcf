"""The figure options of plot against pdplot's: one scale for stacked
panels, a log x axis, and each sample's steps with their band; the same
SVG for the same files and options."""

import pytest

import pdprofile


@pytest.fixture
def files(tools, three_samples):
    return tools.pdprofile(three_samples, 0, 4000)


@pytest.mark.parametrize("options, keywords", [
    (("--stack", "--same-scale", "--peaks"),
     dict(stack=True, same_scale=True, peaks=True)),
    (("--log-x", "--xrange", "50:4000", "--rug"),
     dict(log_x=True, xrange=(50, 4000), rug=True)),
    (("--cumulative", "--band", "95", "--no-cumulative"),
     dict(edf=True, band=95, cumulative=False)),
    (("--size", "85mm", "--font-size", "7pt", "--peaks"),
     dict(size="85mm", font_size="7pt", peaks=True)),
    (("--size", "170mmx120mm", "--stack"),
     dict(size="170mmx120mm", stack=True)),
    (("--stack", "--cumulative", "--peaks", "--label", "S1=" + "W" * 40),
     dict(stack=True, edf=True, peaks=True, labels={"S1": "W" * 40})),
])
def test_figure_options_draw_what_pdplot_draws(tools, files, options,
                                               keywords):
    tools.run("pdplot", *options, "-o", "fig.svg", *files)
    want = (tools.folder / "fig.svg").read_text()
    assert pdprofile.plot(files, **keywords).svg == want


def test_two_samples_gaps_marked_as_pdplot_marks_them(tools, files):
    two = files[:2]
    tools.run("pdplot", "--cumulative", "--mark", "ks", "--band", "90",
              "--no-cumulative", "-o", "ks.svg", *two)
    want = (tools.folder / "ks.svg").read_text()
    got = pdprofile.plot(two, edf=True, mark_ks=True, band=90,
                         cumulative=False).svg
    assert got == want and "KS D = " in got
    with pytest.raises(pdprofile.Error, match="compares two samples"):
        pdprofile.plot(files, edf=True, mark_ks=True)


def test_figure_options_are_refused_with_pdplot_s_words(files):
    with pytest.raises(pdprofile.Error, match="give --stack too|stack"):
        pdprofile.plot(files, same_scale=True)
    with pytest.raises(pdprofile.Error, match="above 0 and below 100"):
        pdprofile.plot(files, edf=True, band=100)
    with pytest.raises(pdprofile.Error, match="above 0"):
        pdprofile.plot(files, log_x=True, xrange=(0, 4000))
    with pytest.raises(pdprofile.Error, match="mm, in or px"):
        pdprofile.plot(files, size="85")
    with pytest.raises(ValueError, match="edf draws the samples"):
        pdprofile.plot(files, edf=True, samples=False)
