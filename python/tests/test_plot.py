"""plot against pdplot: the same SVG for the same profiles and options;
pictures written as SVG, PNG and PDF, never over what they were drawn
from."""

import pytest

import pdprofile


@pytest.fixture
def files(tools, three_samples):
    return tools.pdprofile(three_samples, 0, 4000)


@pytest.mark.parametrize("options, keywords", [
    ((), {}),
    (("--title", "Zircons, site 4", "--xlabel", "Age (Ma)", "--rug",
      "--histogram", "100", "--peaks", "--xrange", "200:3000"),
     dict(title="Zircons, site 4", xlabel="Age (Ma)", rug=True,
          histogram=100, peaks=True, xrange=(200, 3000))),
    (("--stack", "--no-cumulative", "--width", "1000", "--label", "S2=Site 7"),
     dict(stack=True, cumulative=False, width=1000, labels={"S2": "Site 7"})),
])
def test_plot_draws_what_pdplot_draws(tools, files, options, keywords):
    tools.run("pdplot", *options, "-o", "fig.svg", *files)
    want = (tools.folder / "fig.svg").read_text()
    assert pdprofile.plot(files, **keywords).svg == want
    # Profiles computed here, named as the files' samples, draw the same.
    computed = {f.stem: pdprofile.profile(*pdprofile.read_sample(
        tools.folder / f.stem), 0, 4000) for f in files}
    picture = pdprofile.plot(computed, **keywords)
    assert picture.svg == want and picture._repr_svg_() == want


def test_pictures_are_written_in_the_format_named(tools, files):
    picture = pdprofile.plot(files, rug=True)
    at_96 = pdprofile.plot(files, rug=True, dpi=96)
    for name, start in (("fig.svg", b"<?xml"), ("fig.png", b"\x89PNG"),
                        ("fig.pdf", b"%PDF")):
        picture.save(tools.folder / name)
        assert (tools.folder / name).read_bytes().startswith(start)
    big = (tools.folder / "fig.png").stat().st_size
    at_96.save(tools.folder / "fig.png")
    assert (tools.folder / "fig.png").stat().st_size < big
    with pytest.raises(ValueError, match="dpi is for PNG"):
        at_96.save(tools.folder / "fig.pdf")
    # Never over a profile, its sample or a file it was drawn from.
    for target, why in ((files[0], r"\.prob"), (tools.folder / "S1", "sample"),
                        (tools.folder / "fig.jpg", r"not \.jpg")):
        with pytest.raises(pdprofile.Error, match=why):
            picture.save(target)
    with pytest.raises(ValueError, match="rug and histogram draw the samples"):
        pdprofile.plot(files, rug=True, samples=False)
    (tools.folder / "S1").unlink()
    with pytest.raises(pdprofile.Error, match="rug=True needs the sample"):
        pdprofile.plot(files, rug=True)
    with pytest.raises(pdprofile.Error, match="dpi"):
        pdprofile.plot(files, dpi=5)
