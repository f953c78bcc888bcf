"""read_table against pdstats import: the samples of CSV tables, of the
same tables as DataFrames and of Excel workbooks in detritalPy's layout are
the sample files the command writes, read back; the notes are its notes."""

import io
import warnings

import numpy as np
import pandas as pd
import pytest

import pdprofile

# The layouts the reader tells apart, with a row of each kind it leaves
# out and an error column that says 2 sigma.
TABLES = {
    "long": "Sample,Grain,Age (Ma),Age 2s\nA,1,100.5,4.2\nA,2,200,\n"
            "B,1,300.25,6\nB,2,x,1\nA,3,0.1,0.3\n",
    "wide pairs": "A,,B,\nAge,err,Age,err\n1021.3,12.1,564.2,8\n"
                  "1187.5,15.5,,\n",
    "one sample": "BestAge;BestAge_err\n1021,3;12,1\n564,2;8\n",
    "detritalPy": "Analysis_ID,Sample_ID,206Pb/238U Age,BestAge,BestAge_err\n"
                  "S1-1,S1,1020,1021.3,12.1\nS1-2,S1,560,564.2,8\n"
                  "S2-1,S2,300,301,4\nS2-2,S2,310,,5\n",
}


def _imported(tools, name, text, *options):
    """The samples pdstats import writes of the table, read back, and its
    notes."""
    (tools.folder / f"{name}.csv").write_text(text)
    (tools.folder / "out").mkdir()
    done = tools.run("pdstats", "import", *options, f"{name}.csv", "-d", "out")
    table = pd.read_csv(io.StringIO(done), keep_default_na=False, dtype=str)
    samples = {s: pdprofile.read_sample(tools.folder / f)
               for s, f in zip(table["sample"], table["file"])}
    # Its ranges are the floats of the files, in their shortest text.
    for _, row in table.iterrows():
        values, errors = samples[row["sample"]]
        assert int(row["pairs"]) == len(values)
        if len(values) and not np.isnan(values).any():
            assert [np.float32(row[c]) for c in ("value_min", "value_max",
                                                 "error_min", "error_max")] \
                == [values.min(), values.max(), errors.min(), errors.max()]
    return samples


def _same_samples(table, imported):
    assert list(table) == list(imported)
    for name, (values, errors) in imported.items():
        assert table[name].values.tobytes() == values.tobytes(), name
        assert table[name].errors.tobytes() == errors.tobytes(), name


@pytest.mark.parametrize("layout", TABLES)
def test_csv_and_frames_read_as_pdstats_import(tools, layout, tmp_path):
    text = TABLES[layout]
    imported = _imported(tools, "t", text)
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        table = pdprofile.read_table(tmp_path / "t.csv")
    _same_samples(table, imported)
    assert [str(w.message) for w in told] == table.notes
    assert all(w.category is pdprofile.TableNote for w in told)
    separator = ";" if ";" in text else ","
    frame = pd.read_csv(io.StringIO(text), sep=separator, dtype=str,
                        keep_default_na=False, header=None)
    frame.columns = frame.iloc[0]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        from_frame = pdprofile.read_table(frame.iloc[1:].reset_index(
            drop=True), name="t")
    _same_samples(from_frame, imported)


def test_rows_left_out_are_told_with_their_lines(tmp_path):
    (tmp_path / "t.csv").write_text(TABLES["long"])
    with pytest.warns(pdprofile.TableNote):
        table = pdprofile.read_table(tmp_path / "t.csv", sigmas=2)
    assert table.layout == "long"
    assert [list(s.lines) for s in table.values()] == [[2, 6], [4]]
    assert [s.left_out for s in table.values()] == [1, 1]
    assert f"{tmp_path / 't.csv'}:3: left out of A: blank error" in table.notes
    assert table["A"].errors[0] == np.float32(2.1)


def test_a_detritalpy_workbook_reads_as_its_analyses_sheet(tools, tmp_path):
    imported = _imported(tools, "ZrUPb", TABLES["detritalPy"])
    analyses = pd.read_csv(io.StringIO(TABLES["detritalPy"]))
    book = tmp_path / "ages.xlsx"
    with pd.ExcelWriter(book) as sheets:
        pd.DataFrame({"Sample_ID": ["S1", "S2"], "Latitude": [40.1, 41.2]}) \
            .to_excel(sheets, sheet_name="Samples", index=False)
        analyses.to_excel(sheets, sheet_name="ZrUPb", index=False)
    with pytest.warns(pdprofile.TableNote) as told:
        table = pdprofile.read_table(book)
    _same_samples(table, imported)
    # Notes name the sheet, and lines are its rows.
    assert f"{book}[ZrUPb]:5: left out of S2: blank value" in \
        [str(w.message) for w in told]
    with pytest.raises(pdprofile.Error, match="no column .* is a value"):
        pdprofile.read_table(book, sheet="Samples")


def test_a_table_that_cannot_be_read_names_the_keyword(tmp_path):
    (tmp_path / "t.csv").write_text("Sample,Age\nA,100\n")
    with pytest.raises(pdprofile.Error,
                       match="error_column=NAME, or give error_percent=P"):
        pdprofile.read_table(tmp_path / "t.csv")
    with pytest.warns(pdprofile.TableNote, match="error of 5 %"):
        table = pdprofile.read_table(io_table(tmp_path), error_percent=5)
    assert table["A"].errors[0] == np.float32(5.0)
    with pytest.raises(ValueError, match="sigmas must be 1 or 2"):
        pdprofile.read_table(tmp_path / "t.csv", sigmas=3)


def io_table(folder):
    """A table of values alone, one column a sample."""
    (folder / "v.csv").write_text("A,B\n100,200\n300,\n")
    return folder / "v.csv"
