"""The analyses of pdstats: compare, peaks and the map called in the
library pdstats calls, on the profiles and samples in memory under the
caller's names, their rows returned as DataFrames with the very numbers
the command prints; mda run by pdstats' own code; the two-sample tests
also on raw samples."""

from __future__ import annotations

import csv
import io
import os
import warnings
from typing import TYPE_CHECKING, NamedTuple, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

from . import _core
from ._arrays import _column
from ._errors import Error
from ._messages import keyword_errors, keyword_words
from ._types import (ProfileBase, Profiles, ProfileSamples, SampleBase,
                     Samples, profile_items)

if TYPE_CHECKING:
    import pandas as pd

    from ._profiles import Profile
    from ._samples import Sample

# Columns of text in the verbs' tables; every other column is numbers.
_TEXT_COLUMNS = {"a", "b", "sample", "ks_p_method", "kuiper_p_method", "",
                 "method", "lines", "kde", "scale", "root"}


def _number(option, value):
    """An option word: numbers in the shortest text that reads back the
    same, whole numbers as such."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{option} needs a number, not {value!r}")
    if isinstance(value, (int, np.integer)):
        return f"{option}={int(value)}"
    return f"{option}={float(value)!r}"


def _frame(text, index=False, texts=()):
    """A CSV table of a verb as a DataFrame, every number as the double its
    shortest text names; `texts` names more columns of text (mda's grains,
    where kde's grains are a count)."""
    import pandas as pd
    header = next(csv.reader(io.StringIO(text)))
    text_names = _TEXT_COLUMNS.union(texts)
    numbers = [c for c in header if c not in text_names]
    text_columns = [c for c in header if c in text_names]
    if index:
        # A matrix: the names in the first column and the header, numbers
        # in every cell.
        frame = pd.read_csv(io.StringIO(text), index_col=0,
                            keep_default_na=False, na_values=["NaN"],
                            dtype={header[0]: str},
                            float_precision="round_trip")
        frame.index.name = None
        return frame
    return pd.read_csv(io.StringIO(text), keep_default_na=False,
                       na_values={c: ["NaN", ""] for c in numbers},
                       dtype={c: str for c in text_columns},
                       float_precision="round_trip")


class SampleNote(UserWarning):
    """What :func:`compare` and :func:`peaks` tell of a profile file whose
    sample is not found beside it: which columns stay empty, as ``pdstats``
    tells it.

    Examples
    --------
    >>> import warnings
    >>> with warnings.catch_warnings(record=True) as told:
    ...     warnings.simplefilter("always", pdprofile.SampleNote)
    ...     table = pdprofile.compare(["a.prob", "b.prob"])
    >>> [str(w.message) for w in told]
    """


def _sample_entry(label, sample, made):
    """A sample as the library takes it: a path or (values, errors), named
    `label` in messages; `made`: the profile was made of it."""
    if sample is None:
        return None
    if isinstance(sample, (str, os.PathLike)):
        return ("path", os.fspath(sample), made)
    values, errors = sample
    return ("pairs", label, _column(values, "values"),
            None if errors is None else _column(errors, "errors"), made)


def _inputs(profiles, samples):
    """The profiles and samples as the library takes them, in memory and
    under the caller's names: a profile computed here as its rows, a KDE
    as its file's text, a file by its path (read as pdstats reads it)."""
    items = profile_items(profiles)
    if not items:
        raise ValueError("no profile given")
    entries, own = [], []
    for i, (name, item) in enumerate(items):
        if isinstance(item, ProfileBase) and not item.in_memory and \
                not getattr(item, "_is_kde", False):
            item = item.path
        if isinstance(item, ProfileBase):
            shown = name or item.name or f"profile {i + 1}"
            if getattr(item, "_is_kde", False):
                entries.append(("kde", shown, shown, item.to_text()))
                own.append(_sample_entry(f"the sample of {shown}",
                                         item._sample, True))
            else:
                entries.append(("rows", shown, shown, item._rows))
                own.append(_sample_entry(f"the sample of {shown}",
                                         (item._values, item._errors), True))
        elif isinstance(item, (str, os.PathLike)):
            entries.append(("path", name, os.fspath(item)))
            own.append(("beside",))
        else:
            raise TypeError(
                "a profile is a pdprofile.Profile or the path of a "
                f"profile file, not {type(item).__name__}")
    if samples is None:
        return entries, own
    if samples is False:
        return entries, None
    if isinstance(samples, (list, tuple)):
        return entries, [_sample_entry(f"sample {i + 1}", s, False)
                         for i, s in enumerate(samples)]
    raise TypeError("samples is None (each profile's own), False (none) or "
                    "a list, one entry a profile")


def _tell(notes):
    """The library's notes as warnings, in the caller's keywords."""
    for _, text in notes:
        text = text[len("pdstats: "):] if text.startswith("pdstats: ") \
            else text
        warnings.warn(keyword_words(text), SampleNote, stacklevel=3)


def _table(columns):
    import pandas as pd
    return pd.DataFrame(columns)


def compare(profiles: Profiles, *, samples: ProfileSamples = None,
            matrix: Optional[str] = None) -> pd.DataFrame:
    """The metrics of every pair of profiles, as ``pdstats compare``.

    The numbers are the command's, which works on the profiles as their
    files hold them (six significant digits).

    Parameters
    ----------
    profiles : list or dict
        :class:`Profile` (computed or read), :class:`Kde` and paths of
        profile (or KDE) files, or a dict of them by name; all lie on one
        grid (the same xmin and xmax).
    samples : None, False or list, optional
        None uses each profile's own (the pairs a computed profile was
        made of, the file beside a profile file); False none; a list has
        one entry a profile: a path, a :class:`Sample` or (values,
        errors), or None.
    matrix : str, optional
        One metric (similarity, likeness, r2, ks, ks_p, kuiper, kuiper_p,
        w1 or w2) to give as a square table.

    Returns
    -------
    pandas.DataFrame
        One row a pair a < b in the order given, with similarity,
        likeness, r2, mass_a, mass_b and, where the samples are there,
        n_a, n_b, ks_d, ks_p, ks_p_method, kuiper_v, kuiper_p,
        kuiper_p_method, w1 and w2 (NaN, or empty text, for a pair without
        both); a
        ``*_p_method`` is ``"exact"`` or ``"asymptotic"``, how its p-value
        was found. With ``matrix``, the metric with the names as index and
        columns.

    Raises
    ------
    pdprofile.Error
        With the command's message, e.g. for profiles on different grids
        or an unknown metric.

    Warns
    -----
    SampleNote
        For a profile file with no sample beside it (its test columns stay
        empty), as ``pdstats compare`` tells it.

    Examples
    --------
    >>> table = pdprofile.compare({"S1": p1, "S2": p2, "S3": p3})
    >>> table[["a", "b", "likeness", "ks_p"]]
    >>> pdprofile.compare([p1, p2, p3], matrix="likeness")
    """
    entries, given = _inputs(profiles, samples)
    with keyword_errors():
        names, columns, notes = _core.compare(
            entries, given, None if matrix is None else str(matrix))
    _tell(notes)
    if matrix is not None:
        import pandas as pd
        return pd.DataFrame(columns["matrix"], index=list(names),
                            columns=list(names))
    return _table(columns)


def peaks(profiles: Profiles, *, samples: ProfileSamples = None,
          min_height: Optional[float] = None,
          min_prominence: Optional[float] = None,
          min_gap: Optional[float] = None,
          min_pairs: Optional[int] = None) -> pd.DataFrame:
    """The peaks of each profile, as ``pdstats peaks``.

    Parameters
    ----------
    profiles, samples
        As for :func:`compare`; one profile alone too.
    min_height : float, optional
        A fraction of the highest density (0.05 unless given).
    min_prominence : float, optional
        A fraction of the peak's own density: the least rise above the dip
        towards higher ground (0.05 unless given).
    min_gap : float, optional
        The least distance apart in x (none unless given).
    min_pairs : int, optional
        The fewest pairs a peak holds (3 unless given).

    Returns
    -------
    pandas.DataFrame
        sample, x, density, share (the mass between the minima either
        side) and, where the sample is there, pairs (those whose value +-
        2 errors holds the peak).

    Raises
    ------
    pdprofile.Error
        With the command's message, e.g. for an option out of range.

    Warns
    -----
    SampleNote
        For a profile file with no sample beside it (its peaks have no
        pairs count), as ``pdstats peaks`` tells it.

    Examples
    --------
    >>> pdprofile.peaks(p1, min_prominence=0.2, min_pairs=1)
    """
    numbers = []
    for option, value in (("min_height", min_height),
                          ("min_prominence", min_prominence),
                          ("min_gap", min_gap), ("min_pairs", min_pairs)):
        if isinstance(value, (bool, np.bool_)):
            raise TypeError(f"{option} needs a number, not {value!r}")
        numbers.append(None if value is None else float(value))
    entries, given = _inputs(profiles, samples)
    with keyword_errors():
        _, columns, notes = _core.peaks(entries, given, *numbers)
    _tell(notes)
    return _table(columns)


def _map(profiles, metric, nonmetric, samples, shepard=False, **titles):
    """(names, columns, svg, Shepard svg) of the map; `titles` the
    pictures' (title, map_ylabel, shepard_ylabel)."""
    entries, given = _inputs(profiles, samples)
    with keyword_errors():
        names, columns, notes, svg, shepard_svg = _core.map(
            entries, given, None if metric is None else str(metric),
            bool(nonmetric), shepard, **titles)
    _tell(notes)
    return names, columns, svg, shepard_svg


def mds(profiles: Profiles, *, metric: Optional[str] = None,
        nonmetric: bool = False,
        samples: ProfileSamples = None) -> pd.DataFrame:
    """The multidimensional-scaling map of the samples, as ``pdstats map``.
    :func:`plot_map` draws the same map.

    Parameters
    ----------
    profiles
        As for :func:`compare`.
    metric : str, optional
        likeness (the default), similarity, r2, ks or w2 (the samples'
        Wasserstein-2 distance).
    nonmetric : bool, default False
        Fit by SMACOF to the order of the dissimilarities.
    samples
        As for :func:`compare`.

    Returns
    -------
    pandas.DataFrame
        One row a sample with its x and y and the map's stress-1.

    Raises
    ------
    pdprofile.Error
        With the command's message, e.g. for fewer than three profiles.

    Examples
    --------
    >>> pdprofile.mds([p1, p2, p3])
    """
    return _table(_map(profiles, metric, nonmetric, samples)[1])


def _map_svg(profiles, metric, nonmetric, samples, shepard=False, **titles):
    _, _, svg, shepard_svg = _map(profiles, metric, nonmetric, samples,
                                  shepard, **titles)
    return shepard_svg if shepard else svg


class TestResult(NamedTuple):
    """A two-sample test: the statistic, its p-value, how the p-value was
    found (``"exact"`` or ``"asymptotic"``) and the samples' sizes.

    Examples
    --------
    >>> pdprofile.ks([10.0, 12.5], [6.0, 9.5]).pvalue
    0.3333333333333333
    """

    statistic: float
    pvalue: float
    method: str
    n_a: int
    n_b: int


def _values(sample, what):
    if isinstance(sample, (SampleBase, ProfileBase)):
        if sample.values is None:
            raise ValueError(f"{what}: a profile read from a file holds no "
                             "sample; read its sample with read_sample")
        return sample.values
    return _column(sample, what)


def _tests(a, b):
    return _core.two_sample(_values(a, "a"), _values(b, "b"))


def ks(a: Union[npt.ArrayLike, Sample, Profile],
       b: Union[npt.ArrayLike, Sample, Profile]) -> TestResult:
    """The two-sample Kolmogorov-Smirnov test of two samples' values, as
    ``pdstats compare`` computes it (ks_d, ks_p): the exact p-value for
    n_a * n_b up to 10,000, else Kolmogorov's limit. NaN values are left
    out; values are taken as float32, as pdprofile reads them.

    Parameters
    ----------
    a, b : array_like, Sample or Profile
        The values, a :class:`Sample` or a computed :class:`Profile`.

    Returns
    -------
    TestResult
        The statistic D, its p-value, how it was found and the sizes.

    Raises
    ------
    ValueError
        For a profile read from a file, which holds no sample.

    Examples
    --------
    >>> pdprofile.ks([10.0, 12.5], [6.0, 9.5])
    TestResult(statistic=1.0, pvalue=0.3333333333333333, method='exact', n_a=2, n_b=2)
    """
    n_a, n_b, d, p, exact, _, _, _ = _tests(a, b)
    return TestResult(d, p, "exact" if exact else "asymptotic", n_a, n_b)


def kuiper(a: Union[npt.ArrayLike, Sample, Profile],
           b: Union[npt.ArrayLike, Sample, Profile]) -> TestResult:
    """The two-sample Kuiper test of two samples' values, as ``pdstats
    compare`` computes it (kuiper_v, kuiper_p): Kuiper's limit with
    Stephens's correction.

    Parameters
    ----------
    a, b : array_like, Sample or Profile
        As for :func:`ks`.

    Returns
    -------
    TestResult
        The statistic V, its p-value, how it was found and the sizes.

    Raises
    ------
    ValueError
        For a profile read from a file, which holds no sample.

    Examples
    --------
    >>> pdprofile.kuiper([10.0, 12.5], [6.0, 9.5]).statistic
    1.0
    """
    n_a, n_b, _, _, _, v, p, exact = _tests(a, b)
    return TestResult(v, p, "exact" if exact else "asymptotic", n_a, n_b)


class MdaNote(UserWarning):
    """What :func:`mda` tells of a sample's method: why it gave no age, or
    what to know of the age it gave (MLA's one population).

    Examples
    --------
    >>> import warnings
    >>> with warnings.catch_warnings(record=True) as told:
    ...     warnings.simplefilter("always", pdprofile.MdaNote)
    ...     ages = pdprofile.mda(table)
    >>> [str(w.message) for w in told]
    """


def _sample_items(samples):
    """Each sample as the library takes it: (name or None, path or None,
    values, errors or None, grain names or None), from a path or a Sample
    alone, a list of them and of (values, errors), or a dict of them by
    name."""
    if isinstance(samples, (str, os.PathLike, SampleBase)):
        given = [(None, samples)]
    elif isinstance(samples, dict):
        given = [(str(k), v) for k, v in samples.items()]
    else:
        given = [(None, s) for s in samples]
    if not given:
        raise ValueError("no sample given")
    items = []
    for name, item in given:
        if isinstance(item, (str, os.PathLike)):
            items.append((name, os.fspath(item), None, None, None))
            continue
        if isinstance(item, SampleBase):
            name = name or item.name
        try:
            values, errors = item
        except (TypeError, ValueError):
            raise TypeError(
                "a sample is the path of a sample file, a "
                "pdprofile.Sample or (values, errors), not "
                f"{type(item).__name__}") from None
        labels = getattr(item, "labels", None)
        items.append((name, None, _column(values, "values"),
                      None if errors is None else _column(errors, "errors"),
                      None if labels is None else
                      ["" if label is None else str(label)
                       for label in labels]))
    return items


_MDA_COLUMNS = ["sample", "method", "age", "se", "lo", "hi", "mswd", "n",
                "lines", "grains"]


def _mda_run(samples, methods, seed, plot, **titles):
    """(frame, svg, height) of mda over `samples`, its notes warned;
    `titles` the picture's (title, ylabel)."""
    if methods is not None:
        if isinstance(methods, str):
            methods = [methods]
        methods = ",".join(str(m) for m in methods)
    if seed is None:
        seed = 1
    elif isinstance(seed, (bool, np.bool_)) or \
            not isinstance(seed, (int, np.integer)):
        raise TypeError(f"seed needs a whole number, not {seed!r}")
    elif not 0 <= int(seed) < 2 ** 64:
        raise Error(f"seed needs a whole number from 0 to {2 ** 64 - 1}, "
                    f"not \"{int(seed)}\"")
    import pandas as pd
    with keyword_errors():
        rows, svg, height, notes = _core.mda_samples(
            _sample_items(samples), methods, int(seed), plot, **titles)
    for _, note in notes:
        warnings.warn(note, MdaNote, stacklevel=3)
    frame = pd.DataFrame(rows, columns=_MDA_COLUMNS)
    for column in ("age", "se", "lo", "hi", "mswd", "n"):
        frame[column] = pd.to_numeric(frame[column], errors="coerce")
    frame = frame.astype({"age": float, "se": float, "lo": float,
                          "hi": float, "mswd": float})
    if frame["n"].notna().all():
        frame["n"] = frame["n"].astype("int64")
    return frame, svg, height


def mda(samples: Samples, *,
        methods: Union[str, Sequence[str], None] = None,
        seed: Optional[int] = None) -> pd.DataFrame:
    """The maximum depositional ages of each sample, as ``pdstats mda``.
    A values-only sample gives YSG's age alone. :func:`plot_mda` draws the
    same ages.

    Parameters
    ----------
    samples
        As for :func:`kde`. Lines count in the sample file of pairs given
        in memory (as :func:`write_sample` writes it): a grain a line.
    methods : list of str or str, optional
        Of YSG, YC1s2, YC2s3, Y3Za, Y3Zo, YSP, YPP, tau, YDZ and MLA (a
        list or comma text; all, in that order, unless given).
    seed : int, optional
        The seed of YDZ's draws (1 unless given).

    Returns
    -------
    pandas.DataFrame
        One row a sample and method with sample, method, age, se, lo, hi,
        mswd, n (the grains used), lines (the sample file's lines of those
        grains, "3-5 9") and grains (their names in the order of their
        lines, "Z03 Z04 Z05", where the sample's grains have names); a
        method that finds no age leaves its numbers NaN.

    Raises
    ------
    pdprofile.Error
        With the command's message, e.g. for an unknown method.
    TypeError
        For a seed that is not a whole number.

    Warns
    -----
    MdaNote
        Why a method that could have given an age gave none, or what to
        know of the age it gave, naming the sample and method, as
        ``pdstats mda`` prints it.

    Examples
    --------
    >>> pdprofile.mda(table, methods=["YSG", "YC2s3", "MLA"])
    """
    return _mda_run(samples, methods, seed, False)[0]
