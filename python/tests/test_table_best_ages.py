"""read_table of a lab's export against pdstats import: the best ages out
of the two U-Pb ages, the discordance filters and values alone give the
values, errors, grain names, notes and counts of the command's files, its
standard error and its table."""

import io
import subprocess
import warnings

import pandas as pd
import pytest

import pdprofile
from conftest import tools_path
from pdprofile._messages import keyword_words

# The two U-Pb ages with 2-sigma errors, no best age: young, old and
# discordant, old and 33 % discordant, young without a 207Pb/206Pb age,
# 10 % reverse discordant, old without a 207Pb/206Pb age.
LAB = ("Sample,Analysis_ID,206Pb/238U age,2s,207Pb/206Pb age,2s\n"
       "A,A1,500,10,520,40\nA,A2,1400,20,1500,30\nA,A3,1200,20,1800,30\n"
       "A,A4,300,10,,\nA,A5,1100,10,1000,20\nA,A6,1500,10,,\n"
       "B,B1,2000,20,2100,10\n")

# The same ages under headers that do not say which they are.
NAMED = ("Sample,t68,e68,t76,e76\nA,500,5,520,20\nA,1400,10,1500,15\n"
         "A,1200,10,1800,15\n")

# (table, options of pdstats import, the same as keywords).
CASES = {
    "the cutoff alone": (LAB, ["--best-age-cutoff", "1000"],
                         dict(best_age_cutoff=1000)),
    "the usual filters": (
        LAB, ["--best-age-cutoff", "1000", "--max-discordance", "20",
              "--max-reverse-discordance", "5"],
        dict(best_age_cutoff=1000, max_discordance=20,
             max_reverse_discordance=5)),
    "every grain judged": (
        LAB, ["--best-age-cutoff", "1000", "--max-discordance", "5",
              "--discordance-all"],
        dict(best_age_cutoff=1000, max_discordance=5, discordance_all=True)),
    "values alone": (LAB, ["--best-age-cutoff", "1000", "--values-only",
                           "--max-discordance", "20"],
                     dict(best_age_cutoff=1000, values_only=True,
                          max_discordance=20)),
    "columns named": (
        NAMED, ["--best-age-cutoff", "1000", "--age68", "T68",
                "--age68-error", "e68", "--age76", "t76", "--age76-error",
                "E76", "--max-discordance", "20"],
        dict(best_age_cutoff=1000, age68="T68", age68_error="e68",
             age76="t76", age76_error="E76", max_discordance=20)),
}

BEST = ["best_68", "best_76", "discordant", "reverse_discordant"]


def _import(folder, text, options):
    """pdstats import of the table: its samples read back, its table and
    its notes."""
    (folder / "lab.csv").write_text(text)
    (folder / "out").mkdir()
    done = subprocess.run([tools_path("pdstats"), "import", *options,
                           "lab.csv", "-d", "out"], cwd=folder,
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    table = pd.read_csv(io.StringIO(done.stdout), index_col="sample")
    samples = {name: pdprofile.read_sample(folder / file)
               for name, file in table["file"].items()}
    return samples, table, done.stderr.splitlines()


@pytest.mark.parametrize("case", CASES)
def test_best_ages_are_those_of_pdstats_import(tmp_path, monkeypatch, case):
    text, options, keywords = CASES[case]
    imported, table, told = _import(tmp_path, text, options)
    monkeypatch.chdir(tmp_path)
    with warnings.catch_warnings(record=True) as warned:
        warnings.simplefilter("always")
        read = pdprofile.read_table("lab.csv", **keywords)
    assert read.notes == [keyword_words(line) for line in told]
    assert [str(w.message) for w in warned] == read.notes
    assert list(read) == list(imported)
    for name, sample in read.items():
        want = imported[name]
        assert sample.values.tobytes() == want.values.tobytes(), name
        if keywords.get("values_only"):
            assert sample.errors is None and want.errors is None
        else:
            assert sample.errors.tobytes() == want.errors.tobytes(), name
        assert sample.labels == want.labels
        assert sample.left_out == table.loc[name, "left_out"]
        assert sample.best == table.loc[name, BEST].to_dict(), name


def test_a_table_without_best_ages_has_no_counts(tmp_path):
    (tmp_path / "t.csv").write_text("Sample,Age,Age 2s\nA,100,4\nA,200,6\n")
    with pytest.warns(pdprofile.TableNote):
        table = pdprofile.read_table(tmp_path / "t.csv")
    assert table["A"].best is None
    with pytest.warns(pdprofile.TableNote):
        values_only = pdprofile.read_table(tmp_path / "t.csv",
                                           values_only=True)
    assert values_only["A"].errors is None
    assert list(values_only["A"].values) == [100, 200]


@pytest.mark.parametrize("keywords, error", [
    (dict(), pdprofile.Error),                    # two ages and no cutoff
    (dict(best_age_cutoff=0), ValueError),
    (dict(best_age_cutoff=float("nan")), ValueError),
    (dict(best_age_cutoff=1000, max_discordance=-5), ValueError),
    (dict(best_age_cutoff=1000, max_reverse_discordance=0), ValueError),
    (dict(best_age_cutoff=1000, values_only=True, error=5), ValueError),
    (dict(values_only=True, error_percent=2), ValueError),
])
def test_options_the_command_refuses_are_refused(tmp_path, keywords, error):
    (tmp_path / "lab.csv").write_text(LAB)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        with pytest.raises(error):
            pdprofile.read_table(tmp_path / "lab.csv", **keywords)
