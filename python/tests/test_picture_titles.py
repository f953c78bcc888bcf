"""plot_mda, plot_map and plot_shepard take title= and ylabel= as
pdstats takes --title and --ylabel: the same bytes."""

import pdprofile


def test_plot_mda_titles_are_pdstats(tools, three_samples):
    tools.run("pdstats", "mda", "--methods", "YSG,tau", "--plot", "m.svg",
              "--title", "Three samples", "--ylabel", "Age, Ma",
              "-o", "m.csv", *three_samples)
    picture = pdprofile.plot_mda([str(tools.folder / n)
                                  for n in three_samples],
                                 methods="YSG,tau", title="Three samples",
                                 ylabel="Age, Ma")
    assert picture.svg == (tools.folder / "m.svg").read_text()
    assert ">Three samples</text>" in picture.svg
    assert ">Age, Ma</text>" in picture.svg
    plain = pdprofile.plot_mda([str(tools.folder / n)
                                for n in three_samples], methods="YSG")
    assert ">Age (Ma)</text>" in plain.svg
    assert picture.height > plain.height


def test_plot_map_and_shepard_titles_are_pdstats(tools, three_samples):
    files = tools.pdprofile(three_samples, 0, 4000)
    tools.run("pdstats", "map", *files, "-o", "map.svg", "--shepard",
              "shepard.svg", "--title", "Three samples", "--ylabel", "Axis 2")
    drawn = pdprofile.plot_map(files, title="Three samples", ylabel="Axis 2")
    assert drawn.svg == (tools.folder / "map.svg").read_text()
    assert ">Axis 2</text>" in drawn.svg
    shepard = pdprofile.plot_shepard(files, title="Three samples")
    assert shepard.svg == (tools.folder / "shepard.svg").read_text()
    assert ">Three samples</text>" in shepard.svg
    assert ">Distance on the map</text>" in shepard.svg
    own = pdprofile.plot_shepard(files, ylabel="Map distance")
    assert ">Map distance</text>" in own.svg
