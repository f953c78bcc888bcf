"""Grain names as a sample's labels, and values-only samples, in the
package: read as the suite's reader reads them, written back whole, and
taken by kde and mda as the commands take them."""

import numpy as np
import pytest

import pdprofile

NAMED = "412.3 6.1 Z01\n300 5\n1.25d2 3 Zircon 3, rim\n2*4 Z04\n"
VALUES = "values-only\n412.3 Z01\n300\n\n1872.8 Z04\n"


def _write(folder, name, text):
    path = folder / name
    path.write_text(text)
    return path


def test_read_sample_gives_labels_beside_the_same_floats(tmp_path):
    s = pdprofile.read_sample(_write(tmp_path, "s", NAMED))
    bare = pdprofile.read_sample(_write(tmp_path, "b", "412.3 6.1\n300 5\n"
                                        "1.25d2 3\n2*4\n"))
    assert s.values.tobytes() == bare.values.tobytes()
    assert s.errors.tobytes() == bare.errors.tobytes()
    # The repeat count is no plain pair: its text is no name.
    assert s.labels == ["Z01", "", "Zircon 3, rim", ""]
    assert list(s.lines) == [1, 2, 3, 4]
    assert bare.labels is None
    # Still the (values, errors) pair it was.
    values, errors = s
    assert values is s[0] and errors is s[1]
    assert s.name == "s"
    assert list(s.to_frame().columns) == ["value", "error", "line", "label"]


def test_labels_are_written_back_with_the_pairs(tmp_path):
    s = pdprofile.read_sample(_write(tmp_path, "s", NAMED))
    s.write(tmp_path / "copy")
    assert (tmp_path / "copy").read_text() == (
        "412.3 6.1 Z01\n300 5\n125 3 Zircon 3, rim\n4 4\n")
    pdprofile.write_sample(tmp_path / "t", [1.0, 2.0], [0.5, 0.5],
                           labels=["a\nb", None])
    assert (tmp_path / "t").read_text() == "1 0.5 a_b\n2 0.5\n"
    with pytest.raises(ValueError, match="labels"):
        pdprofile.write_sample(tmp_path / "u", [1.0], [0.5], labels=[])


def test_values_only_samples_are_read_and_written(tmp_path):
    v = pdprofile.read_sample(_write(tmp_path, "v", VALUES))
    assert v.errors is None
    assert v.values.tolist() == np.float32([412.3, 300, 1872.8]).tolist()
    assert v.labels == ["Z01", "", "Z04"]
    assert list(v.lines) == [2, 3, 5]
    assert "3 values" in repr(v)
    with pytest.raises(ValueError, match="values-only"):
        v.profile(0, 4500)
    pdprofile.write_sample(tmp_path / "w", v.values, None, labels=v.labels)
    assert (tmp_path / "w").read_text() == (
        "values-only\n412.3 Z01\n300\n1872.8 Z04\n")


def test_kde_and_mda_take_values_alone(tmp_path):
    v = _write(tmp_path, "v", VALUES)
    p = _write(tmp_path, "p", "412.3 6.1\n300 5\n1872.8 41.1\n")
    kdes = pdprofile.kde([str(v), str(p)], 0, 4500, points=64)
    # A KDE takes no errors: the same values give the same rows.
    assert kdes["v"].to_text() == kdes["p"].to_text()
    in_memory = pdprofile.kde({"v": pdprofile.read_sample(v)}, 0, 4500,
                              points=64)
    assert in_memory["v"].to_text() == kdes["v"].to_text()

    # The rows that need errors are empty, and the package says why.
    with pytest.warns(pdprofile.MdaNote, match="values only, no errors: "
                      "the rows of YC2s3, which need errors, are empty"):
        frame = pdprofile.mda(pdprofile.read_sample(v),
                              methods=["YSG", "YC2s3"])
    ysg = frame.iloc[0]
    # The grain has no name of its own: it is named by its line.
    assert (ysg["method"], ysg["age"], ysg["lines"], ysg["grains"]) == \
        ("YSG", 300.0, "3", "3")
    assert np.isnan(ysg["se"]) and np.isnan(frame.iloc[1]["age"])


def test_mda_names_grains_of_samples_in_memory_as_of_files(tmp_path):
    path = _write(tmp_path, "s", "300 5 Z01\n310 4 Z02\n305 3\n900 9 Z04\n")
    from_file = pdprofile.mda(str(path), methods=["YC2s3"])
    in_memory = pdprofile.mda({"s": pdprofile.read_sample(path)},
                              methods=["YC2s3"])
    assert from_file["grains"].tolist() == ["Z01 Z02 3"]
    assert in_memory["grains"].tolist() == ["Z01 Z02 3"]


def test_the_verbs_that_need_errors_refuse_values_alone(tmp_path):
    v = pdprofile.read_sample(_write(tmp_path, "v", VALUES))
    p = pdprofile.read_sample(_write(tmp_path, "p", "412.3 6.1\n300 5\n"))
    profiles = [p.profile(0, 4500), p.profile(0, 4500)]
    with pytest.raises(pdprofile.Error, match="is a values-only sample"):
        pdprofile.compare(profiles, samples=[p, v])
