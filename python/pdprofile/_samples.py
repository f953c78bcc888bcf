"""Samples: sample files read by pdprofile's own reader, and tables of
samples read as ``pdstats import`` reads them, from CSV, pandas DataFrames
and Excel workbooks."""

from __future__ import annotations

import csv
import os
import warnings
from typing import (TYPE_CHECKING, Iterator, List, Mapping, Optional,
                    Sequence, Union)

import numpy as np
import numpy.typing as npt

from . import _core
from ._arrays import _column
from ._errors import Error
from ._messages import keyword_errors, keyword_words
from ._profiles import Profile, profile
from ._types import Path, SampleBase

if TYPE_CHECKING:
    import pandas as pd


def read_sample(path: Path) -> Sample:
    """Reads a sample file through pdprofile's own reader, with its rules
    (``KORVEN_RT_FLAGS`` and ``TABSIZE`` included).

    A values-only sample (a first line ``values-only``, then one value a
    line) is read too: its ``errors`` are None, so it makes no profile,
    but :func:`kde` and :func:`mda` (YSG) take it. A FIFO, ``<(...)`` or
    ``/dev/stdin`` is read to its end; on the main thread Ctrl-C ends the
    wait for its writer with KeyboardInterrupt.

    Parameters
    ----------
    path : str or os.PathLike
        The sample file.

    Returns
    -------
    Sample
        Its ``values`` and ``errors`` as float32 arrays, exactly the
        floats pdprofile reads; the file ``lines`` of the pairs; and the
        grains' ``labels``, the text after a pair's error on its line
        (``412.3 6.1 Z01``), or None where no grain has one.
        ``values, errors = read_sample(path)`` unpacks it.

    Raises
    ------
    pdprofile.SampleNotFoundError
        For a file that is not there (also a ``FileNotFoundError``).
    pdprofile.SampleError
        Where pdprofile would end its run with a report, with the file,
        the line and the finding (``"ages.csv:1: Illegal character in
        numeric input"``).

    Examples
    --------
    >>> values, errors = pdprofile.read_sample("run1")
    >>> values, errors
    (array([10. , 12.5], dtype=float32), array([2. , 1.5], dtype=float32))
    >>> pdprofile.read_sample("POR-1").labels[:2]
    ['Z01', 'Z02']
    """
    path = os.fspath(path)
    values, errors, lines, labels = _core.read_sample(path)
    return Sample(os.path.basename(path), values, errors, lines,
                  labels=labels)


def write_sample(path: Path, values: npt.ArrayLike,
                 errors: Optional[npt.ArrayLike], *,
                 labels: Optional[Sequence[Optional[str]]] = None,
                 overwrite: bool = False) -> None:
    """Writes a sample file that pdprofile reads back as exactly these
    floats: one ``value error`` line a pair, each number in the fewest
    digits that do, and each grain's label after its error.

    Parameters
    ----------
    path : str or os.PathLike
        The file to write.
    values : array_like
        The values.
    errors : array_like or None
        Their one-sigma errors; None writes a values-only sample.
    labels : sequence of str, optional
        A label a grain, written after its error (None or "" for none).
    overwrite : bool, default False
        Replace an existing file (only whole).

    Raises
    ------
    FileExistsError
        Where the file exists and ``overwrite`` is False.
    ValueError
        For a name ending in ``.prob``, ``.kde`` or ``.kde.settings``,
        kept for profiles and KDEs.

    Examples
    --------
    >>> pdprofile.write_sample("run1", [10.0, 12.5], [2.0, 1.5])
    """
    path = os.fspath(path)
    _core.check_sample_path(path)
    if not overwrite and os.path.lexists(path):
        raise FileExistsError(
            f"will not write over {path}, which exists: give overwrite=True")
    v = _column(values, "values")
    e = None if errors is None else _column(errors, "errors")
    _core.write_sample(path, v, e, _labels(labels))


def _labels(labels):
    """Labels as the writer takes them: a list of str, or None."""
    if labels is None:
        return None
    return ["" if label is None else str(label) for label in labels]


class Sample(SampleBase):
    """One sample: ``values`` and one-sigma ``errors`` as the float32
    arrays pdprofile is to read (``errors`` None for a values-only sample),
    the ``lines`` they came from, how many rows were ``left_out`` and the
    grains' ``labels`` (a list of str, "" for a grain without one; None
    where none has one), and for best ages read out of a lab's two U-Pb
    ages, how they were chosen (``best``). ``values, errors = s`` unpacks it, and ``s[0]``,
    ``s[1]`` are the two.

    Attributes
    ----------
    name : str
        The sample's name: its file's, or the table's sample.
    values : numpy.ndarray
        float32 values.
    errors : numpy.ndarray or None
        float32 one-sigma errors; None for a values-only sample.
    lines : numpy.ndarray
        The line (or table row) of each pair.
    left_out : int
        The rows of a table left out of the sample.
    labels : list of str or None
        The grains' labels.
    best : dict of str to int or None
        Where the table's reader chose the best ages (``best_age_cutoff``,
        ``discordance_all``): the grains of each age, ``best_68`` and
        ``best_76``, and those left out, ``discordant`` and
        ``reverse_discordant``, as the columns of ``pdstats import``'s
        table; None otherwise.

    Examples
    --------
    >>> s = pdprofile.read_sample("run1")
    >>> len(s), s.lines[:2]
    """

    __slots__ = ("name", "values", "errors", "lines", "left_out", "labels",
                 "best")

    def __init__(self, name, values, errors, lines=None, left_out=0,
                 labels=None, best=None):
        self.name = name
        self.values = values
        self.errors = errors
        self.lines = lines
        self.left_out = left_out
        self.labels = labels
        self.best = None if best is None else dict(zip(_BEST_COLUMNS, best))

    def __iter__(self) -> Iterator[Optional[np.ndarray]]:
        return iter((self.values, self.errors))

    def __getitem__(self, i: int) -> Optional[np.ndarray]:
        return (self.values, self.errors)[i]

    def __len__(self):
        return len(self.values)

    def __repr__(self):
        left = f", {self.left_out} rows left out" if self.left_out else ""
        what = "values" if self.errors is None else "pairs"
        return f"<Sample {self.name!r}: {len(self)} {what}{left}>"

    def profile(self, xmin: float, xmax: float) -> Profile:
        """The sample's :func:`profile` over [xmin, xmax], named after it.

        Parameters
        ----------
        xmin, xmax : float
            The range.

        Returns
        -------
        Profile
            As :func:`profile` computes it.

        Raises
        ------
        ValueError
            For a values-only sample, and as :func:`profile`.

        Examples
        --------
        >>> pdprofile.read_sample("run1").profile(0, 20)
        """
        if self.errors is None:
            raise ValueError(f"{self.name} is a values-only sample: a "
                             "profile needs each value's error")
        return profile(self.values, self.errors, xmin, xmax, name=self.name)

    def to_frame(self) -> pd.DataFrame:
        """The pairs as a DataFrame.

        Returns
        -------
        pandas.DataFrame
            Columns value, error and line, and label where the grains
            have labels.

        Examples
        --------
        >>> pdprofile.read_sample("POR-1").to_frame().head()
        """
        import pandas as pd
        columns = {"value": self.values, "error": self.errors,
                   "line": self.lines}
        if self.labels is not None:
            columns["label"] = self.labels
        return pd.DataFrame(columns)

    def write(self, path: Path, *, overwrite: bool = False) -> None:
        """Writes the sample file, labels too, as :func:`write_sample`.

        Parameters
        ----------
        path : str or os.PathLike
            The file to write.
        overwrite : bool, default False
            Replace an existing file (only whole).

        Examples
        --------
        >>> table["S1"].write("S1")
        """
        write_sample(path, self.values, self.errors, labels=self.labels,
                     overwrite=overwrite)


def pool(samples: Union[Mapping[str, Sample], Sequence[Sample]], *,
         name: str = "pool") -> Sample:
    """The grains of several samples as one, as ``pdstats pool`` pools
    sample files: in the order given, each sample's grains in its order,
    each labelled ``SAMPLE:LABEL``, or ``SAMPLE:LINE`` where it has no
    label.

    Parameters
    ----------
    samples : dict of str to Sample, or sequence of Sample
        The samples; a dict names them by its keys (a :func:`read_table`
        result is one), else each by its ``name``.
    name : str, default "pool"
        The pooled sample's name.

    Returns
    -------
    Sample
        The pooled sample: the very floats of the samples, with their
        labels; :meth:`Sample.write` writes the file ``pdstats pool``
        writes of the same samples.

    Raises
    ------
    pdprofile.Error
        Where the samples hold no pair, or one is values alone (naming
        it).

    Examples
    --------
    >>> group = pdprofile.pool([pdprofile.read_sample("POR-1"),
    ...                         pdprofile.read_sample("POR-2")], name="POR")
    >>> group.labels[:2]
    ['POR-1:Z01', 'POR-1:Z02']
    """
    named = samples.items() if isinstance(samples, Mapping) else \
        ((s.name, s) for s in samples)
    parts = []
    for sample_name, s in named:
        if not isinstance(s, Sample):
            raise TypeError(f"{sample_name!r}: a Sample, not "
                            f"{type(s).__name__}")
        lines = None if s.lines is None else \
            np.asarray(s.lines, dtype=np.int64)
        parts.append((str(sample_name), str(sample_name), s.values, s.errors,
                      lines, _labels(s.labels)))
    values, errors, lines, labels = _core.pool_samples(parts, name)
    return Sample(name, values, errors, lines, labels=labels)


class SampleCheck:
    """What ``pdstats check`` finds in one sample: what pdprofile reads of
    it and what in its text it does not read as its writer meant.

    Attributes
    ----------
    name : str
        The sample's path as given, or the name of its bytes.
    pairs : int
        The pairs pdprofile reads (up to where reading stops).
    named : int
        Those with a grain's name after them.
    stopped : bool
        Whether reading stops at a finding.
    value_range, error_range : tuple of float or None
        The least and greatest value and error read; None without pairs.
    findings : pandas.DataFrame
        One row a kind of finding, in the order of its first line:
        ``line`` (0 for the file as a whole), ``finding`` (check's words),
        ``more`` (further lines of its kind) and ``last_line``.
    table : dict or None
        Where the sample is a table ``pdstats import`` reads: its
        ``layout``, ``samples``, ``pairs`` and whether its errors are
        ``halved``.
    made_from : str or None
        For a profile or KDE given in place of its sample: the sample.
    unreadable : str or None
        Why the file cannot be read.
    clean : bool
        Nothing found: ``pdstats check`` exits 0.
    sample_size : dict or None
        What the pairs, as grains, can miss (its line in ``pdstats
        check``): ``grains``, ``fraction``, ``confidence``, ``miss_one``
        (the probability of missing a given population of the fraction),
        ``miss_some`` (of missing some population of the fraction or more,
        the worst case), ``largest_missed`` (no population larger is missed
        at the confidence) and ``grains_needed``; None without pairs or
        where none was asked for.

    Examples
    --------
    >>> pdprofile.check("run1").clean
    True
    """

    __slots__ = ("name", "pairs", "named", "stopped", "value_range",
                 "error_range", "findings", "table", "made_from",
                 "unreadable", "clean", "sample_size")

    def __init__(self, name, found):
        import pandas as pd
        (self.pairs, self.named, self.stopped, ranges, findings, hint, made,
         self.unreadable, self.clean, size) = found
        self.sample_size = None if size is None else dict(
            zip(("grains", "fraction", "confidence", "miss_one", "miss_some",
                 "largest_missed", "grains_needed"), size))
        self.name = name
        self.value_range = None if ranges is None else ranges[:2]
        self.error_range = None if ranges is None else ranges[2:]
        self.findings = pd.DataFrame(
            findings, columns=["line", "finding", "more", "last_line"])
        self.table = None if hint is None else dict(
            zip(("layout", "samples", "pairs", "halved"), hint))
        self.made_from = None if made is None else made[1]

    def __bool__(self):
        return self.clean

    def __repr__(self):
        what = "clean" if self.clean else f"{len(self.findings)} findings"
        return f"<SampleCheck {self.name!r}: {self.pairs} pairs, {what}>"


def check(sample: Union[Path, bytes], *,
          name: Optional[str] = None,
          fraction: float = 0.05,
          confidence: float = 0.95,
          sample_size: bool = True) -> SampleCheck:
    """Checks a sample as ``pdstats check`` does: the pairs pdprofile reads
    and every line it reads otherwise than its writer meant (a decimal
    comma, a blank cell, a pair over two lines, a lone value, an error of
    0), each kind told once with its first line and a count.

    Parameters
    ----------
    sample : str, os.PathLike or bytes
        The sample file, or its bytes in memory (as a file would hold
        them).
    name : str, optional
        Names bytes in the result (default ``"<bytes>"``).
    fraction : float, optional
        The share of the grains a population holds for ``sample_size``,
        from 0.0001 to below 1 (default 0.05).
    confidence : float, optional
        The confidence of ``sample_size``, between 0 and 1 (default 0.95).
    sample_size : bool, optional
        Whether to tell what the sample's size can miss (default True).

    Returns
    -------
    SampleCheck
        What is found; true when nothing is.

    Raises
    ------
    pdprofile.Error
        For a fraction or confidence out of its range.

    Examples
    --------
    >>> c = pdprofile.check(b"1,5 0,2", name="pasted")
    >>> c.clean, c.findings.finding[0][:20]
    (False, 'a decimal comma in "')
    >>> pdprofile.check("POR-1").sample_size["grains_needed"]
    117
    """
    size = float(fraction) if sample_size else None
    if isinstance(sample, (bytes, bytearray, memoryview)):
        label = name if name is not None else "<bytes>"
        return SampleCheck(label, _core.check_sample(
            label, bytes(sample), size, float(confidence)))
    label = os.fspath(sample)
    return SampleCheck(label, _core.check_sample(label, None, size,
                                                 float(confidence)))


# The counts of a sample's best ages, named as pdstats import's columns.
_BEST_COLUMNS = ("best_68", "best_76", "discordant", "reverse_discordant")


class Table(dict):
    """The samples of a table by name, in the order they first appear, with
    the reader's ``notes`` (rows left out and why, errors halved, errors
    taken as one sigma) and the ``layout`` it found (``"long"``, ``"wide
    pairs"``, ``"one sample"`` or ``"values only"``).

    Attributes
    ----------
    notes : list of str
        The reader's notes, each also a :class:`TableNote` warning.
    layout : str
        The layout the reader found.

    Examples
    --------
    >>> table = pdprofile.read_table("ages.csv")
    >>> table.layout, table.notes
    """

    def __init__(self, samples: Sequence[Sample], notes: List[str],
                 layout: str) -> None:
        super().__init__((s.name, s) for s in samples)
        self.notes = notes
        self.layout = layout

    def to_frame(self) -> pd.DataFrame:
        """Every pair as one long DataFrame.

        Returns
        -------
        pandas.DataFrame
            Columns sample, value, error and line.

        Examples
        --------
        >>> frame = pdprofile.read_table("ages.xlsx").to_frame()
        >>> frame.groupby("sample").size()
        """
        import pandas as pd
        frames = [s.to_frame().assign(sample=name)
                  for name, s in self.items()]
        if not frames:
            return pd.DataFrame(columns=["sample", "value", "error", "line"])
        frame = pd.concat(frames, ignore_index=True)
        return frame[["sample", "value", "error", "line"]]


class TableNote(UserWarning):
    """What the table reader tells: a row left out, errors halved.

    Examples
    --------
    >>> import warnings
    >>> warnings.simplefilter("ignore", pdprofile.TableNote)  # notes kept
    >>> pdprofile.read_table("ages.csv").notes
    """


_WORKBOOK_ENDINGS = (".xlsx", ".xlsm", ".xls", ".ods")


def _options(sample_column, value_column, error_column, sigmas,
             error_percent, error, values_only=False, best_age_cutoff=None,
             age68=None, age68_error=None, age76=None, age76_error=None,
             max_discordance=None, max_reverse_discordance=None,
             discordance_all=False):
    o = _core.TableOptions()
    o.sample_column = sample_column
    o.value_column = value_column
    o.error_column = error_column
    if sigmas is not None:
        if sigmas not in (1, 2):
            raise ValueError(f"sigmas must be 1 or 2, not {sigmas!r}")
        o.sigmas = int(sigmas)
    o.error_percent = _float(error_percent)
    o.error_value = _float(error)
    o.best_age_cutoff = _float(best_age_cutoff)
    o.max_discordance = _float(max_discordance)
    o.max_reverse_discordance = _float(max_reverse_discordance)
    o.age68_column = age68
    o.age68_error_column = age68_error
    o.age76_column = age76
    o.age76_error_column = age76_error
    o.values_only = bool(values_only)
    o.discordance_all = bool(discordance_all)
    # The library's own checks of the numbers, named by these keywords.
    _core.check_table_options(o)
    return o


def _float(v):
    """An option's number as the reader takes it (a double), or None."""
    return None if v is None else float(v)


def _csv_text(frame, **options):
    """A frame's cells as table text for the reader: numbers in the
    shortest text that reads back the same, missing cells blank, every
    text quoted and semicolons between, so that no header tells another
    separator and a text cell's decimal comma reads as a point."""
    return frame.to_csv(sep=";", quoting=csv.QUOTE_NONNUMERIC,
                        lineterminator="\n", **options)


def _frame_text(frame):
    """A DataFrame as table text; a named index is a column."""
    named = any(n is not None for n in frame.index.names)
    return _csv_text(frame, index=named)


def _sheet_texts(path, sheet):
    """(label, CSV text) of the sheets to try: the one asked for, else every
    sheet, those not called Samples first (detritalPy keeps its sample list
    there and the analyses on another sheet)."""
    import pandas as pd
    sheets = pd.read_excel(path, sheet_name=sheet if sheet is not None
                           else None, header=None, dtype=object)
    if sheet is not None:
        sheets = {sheet: sheets}
    order = sorted(sheets, key=lambda name: str(name).lower() == "samples")
    for name in order:
        # Every row of the sheet, blank ones too, so that the reader's line
        # numbers are the sheet's row numbers.
        text = _csv_text(sheets[name], header=False, index=False)
        yield f"{path}[{name}]", text


def read_table(source: Union[Path, pd.DataFrame], *,
               sheet: Union[str, int, None] = None,
               name: Optional[str] = None,
               sample_column: Optional[str] = None,
               value_column: Optional[str] = None,
               error_column: Optional[str] = None,
               sigmas: Optional[int] = None,
               error_percent: Optional[float] = None,
               error: Optional[float] = None,
               values_only: bool = False,
               best_age_cutoff: Optional[float] = None,
               age68: Optional[str] = None,
               age68_error: Optional[str] = None,
               age76: Optional[str] = None,
               age76_error: Optional[str] = None,
               max_discordance: Optional[float] = None,
               max_reverse_discordance: Optional[float] = None,
               discordance_all: bool = False) -> Table:
    """The samples of a table, read by the reader of ``pdstats import``
    with its rules: long tables (a sample column), pairs of columns under
    sample names, one sample, values alone; the value column of an age
    (the best age among several), its error column, 2-sigma errors halved
    where the header says so, bad rows left out and told.

    Parameters
    ----------
    source : str, os.PathLike or pandas.DataFrame
        A CSV file (comma, semicolon or tab separated), an Excel workbook
        (``.xlsx``, read by pandas with openpyxl), or a DataFrame (a named
        index counts as a column).
    sheet : str or int, optional
        The workbook's sheet to read; else the first sheet that holds a
        table of samples, a sheet called ``Samples`` last (a detritalPy
        workbook, with a Samples sheet and an analyses sheet of
        ``Sample_ID``, ``BestAge`` and ``BestAge_err``, gives its analyses
        by sample).
    name : str, optional
        Names a DataFrame in notes (and a one-sample table).
    sample_column, value_column, error_column : str, optional
        The header texts of the columns (any case), as ``pdstats import``'s
        options.
    sigmas : {1, 2}, optional
        What the errors are, when the header does not say.
    error_percent, error : float, optional
        Errors for values alone: a percentage of each value, or one error
        for all (not both).
    values_only : bool, default False
        The values alone, without errors (for :func:`kde`, which needs
        none): each sample's ``errors`` are None.
    best_age_cutoff : float, optional
        The best age out of a lab's two U-Pb ages: the 206Pb/238U age of a
        grain whose 206Pb/238U age is below this age (its 207Pb/206Pb age
        where it has none), the 207Pb/206Pb age above, each with its own
        error. No default: a table of both ages and no best age is refused
        without it.
    age68, age68_error, age76, age76_error : str, optional
        The header texts of the 206Pb/238U age, the 207Pb/206Pb age and
        their errors, where the headers do not say.
    max_discordance : float, optional
        Leaves out grains whose discordance d = (1 - t68/t76) * 100 % is
        above this percentage (and, without ``max_reverse_discordance``,
        below its negative, with a note).
    max_reverse_discordance : float, optional
        Leaves out grains whose discordance is below minus this percentage.
    discordance_all : bool, default False
        The discordance filters judge every grain, not only those whose
        best age is the 207Pb/206Pb one; without a cutoff, over the
        table's own best age.

    Returns
    -------
    Table
        A dict of :class:`Sample` by name, with the reader's ``notes`` and
        ``layout``; with best ages, each sample's ``best`` counts.

    Raises
    ------
    pdprofile.Error
        With the command's message where no table of samples can be told.
    FileNotFoundError
        For a workbook that is not there.
    ValueError
        For options out of range or given together.

    Warns
    -----
    TableNote
        Each of the reader's notes.

    Examples
    --------
    >>> table = pdprofile.read_table("ages.xlsx", sigmas=1)
    >>> list(table), table["S1"].values[:2]   # the ages of S1, as float32
    (['S1', 'S2'], array([1021.3,  564.2], dtype=float32))
    >>> profiles = {n: s.profile(0, 4000) for n, s in table.items()}
    >>> lab = pdprofile.read_table("export.csv", best_age_cutoff=1000,
    ...                            max_discordance=20)
    >>> lab["A"].best
    {'best_68': 2, 'best_76': 1, 'discordant': 1, 'reverse_discordant': 1}
    """
    options = _options(sample_column, value_column, error_column, sigmas,
                       error_percent, error, values_only, best_age_cutoff,
                       age68, age68_error, age76, age76_error,
                       max_discordance, max_reverse_discordance,
                       discordance_all)
    try:
        import pandas as pd
        is_frame = isinstance(source, pd.DataFrame)
    except ImportError:
        is_frame = False
    with keyword_errors():
        if is_frame:
            label = name if name is not None else "DataFrame"
            read = _core.read_table(label, _frame_text(source), options)
        else:
            path = os.fspath(source)
            if path.lower().endswith(_WORKBOOK_ENDINGS):
                read = _read_workbook(path, sheet, options)
            else:
                read = _core.read_table(path, None, options)
    found, notes, layout = read
    notes = [keyword_words(n) for n in notes]
    for note in notes:
        warnings.warn(note, TableNote, stacklevel=2)
    return Table([Sample(*s) for s in found], notes, layout)


def _read_workbook(path, sheet, options):
    if not os.path.exists(path):
        raise FileNotFoundError(2, "No such file or directory", path)
    first = None
    for label, text in _sheet_texts(path, sheet):
        try:
            return _core.read_table(label, text, options)
        except Error as failure:  # the next sheet may hold the table
            if sheet is not None:
                raise
            first = first or failure
    if first is None:
        raise ValueError(f"{path} holds no sheet")
    raise first
