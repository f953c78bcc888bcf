"""read_table tells every row it leaves out, as pdstats import does: a
stray quote swallows no row after it, UTF-16 and Latin-1 text are read,
numbers a float cannot hold are left out, and 2 sigma in brackets is
halved."""

import numpy as np
import pytest

import pdprofile


@pytest.mark.parametrize("text, encoding, pairs, told", [
    ('Sample,Grain,Age,Err (1s)\nS01,Z01,412.3,6.1\nS01,"Z02" x,418.9,5.8\n'
     'S02,Z03,420,5\n', "utf-8",
     {"S01": ([412.3], [6.1]), "S02": ([420], [5])},
     ":3: row left out: a stray double quote"),
    ("Sample,Age,Err (2s)\nS01,1e300,5\nS01,100,4\n", "utf-16-le",
     {"S01": ([100], [2])},
     ":2: left out of S01: value 1e300 is beyond single precision"),
    ("Sample,Age,Err [2s] \xb1\nS01,100,4\nS01;101;4\n", "latin-1",
     {"S01": ([100], [2])},
     ":3: left out: its cells are separated by semicolons"),
])
def test_rows_left_out_are_told_and_the_rest_read(tmp_path, text, encoding,
                                                  pairs, told):
    path = tmp_path / "t.csv"
    path.write_bytes(text.encode(encoding))
    with pytest.warns(pdprofile.TableNote):
        table = pdprofile.read_table(path)
    assert list(table) == list(pairs)
    for name, (values, errors) in pairs.items():
        np.testing.assert_array_equal(table[name].values,
                                      np.float32(values))
        np.testing.assert_array_equal(table[name].errors,
                                      np.float32(errors))
    assert any(told in note for note in table.notes), table.notes
