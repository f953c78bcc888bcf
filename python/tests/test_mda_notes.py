"""mda's notes as MdaNote warnings, in the caller's sample names: MLA's
one-population boundary, and a method that gives no age for a sample while
the others do."""

import math
import warnings

import pytest

import pdprofile


@pytest.mark.parametrize("grains, words, found", [
    (([100.0] * 4, [1.0] * 4),
     r"^sample tuff, MLA: the grains are one population", True),
    (([100.0, 101.0, 102.0, 150.0], [1e-40, 1.0, 1.0, 2.0]),
     r"^sample tuff, MLA: the grain of line 1 has an error below 1e-12",
     False),
])
def test_mda_tells_what_mla_found(grains, words, found):
    with pytest.warns(pdprofile.MdaNote, match=words):
        frame = pdprofile.mda({"tuff": grains}, methods=["YSG", "MLA"])
    assert list(frame["method"]) == ["YSG", "MLA"]
    assert not math.isnan(frame["age"][0])
    assert math.isnan(frame["age"][1]) != found


def test_mda_is_silent_where_there_is_nothing_to_tell():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        pdprofile.mda({"a": ([100.0, 105.0, 300.0], [10.0, 1.0, 5.0])})
