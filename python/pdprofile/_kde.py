"""Kernel density estimates of samples, as ``pdstats kde`` makes them: the
rows of each ``.kde`` file and the record beside it, and the table of the
bandwidths."""

from __future__ import annotations

import csv
import io
import os
from typing import Optional

import numpy as np

from . import _core
from ._arrays import _bound, _column
from ._profiles import Profile
from ._samples import Sample
from ._staging import StagedSamples
from ._stats import _frame, _number
from ._types import Samples


class Kde(Profile):
    """The kernel density estimate of one sample, as ``pdstats kde`` writes
    it: ``x``, ``density`` and ``cumulative`` (percent) hold the numbers of
    its ``.kde`` file as float64, as :func:`read_profile` reads them;
    :meth:`to_text` is that file byte for byte and ``record`` the text of
    the ``.kde.settings`` record beside it. ``bandwidth`` is the kernel
    width (the pilot's with ``adaptive``; in units of ln x with ``log``) as
    the float32 the command used; ``method`` is ``"fixed"``, ``"botev"`` or
    ``"adaptive"``. A Kde is a profile to :func:`compare`, :func:`peaks`
    and :func:`plot` (which take ``.kde`` files as they take ``.prob``
    files, though not both at once).

    Attributes
    ----------
    bandwidth : numpy.float32
        The kernel width.
    method : str
        How it was chosen.
    record : str
        The text of the ``.kde.settings`` record.

    Examples
    --------
    >>> k = pdprofile.kde(table, 0, 4000)["S1"]
    >>> k.method, float(k.bandwidth)
    """

    __slots__ = ("bandwidth", "method", "record", "_text", "_sample")

    def __init__(self, name, text, record, bandwidth, method, sample, rows):
        x, density, cumulative = rows
        super().__init__(name, x, density, cumulative)
        self.bandwidth = bandwidth
        self.method = method
        self.record = record
        self._text = text
        self._sample = sample

    def __repr__(self):
        return (f"<Kde {self.name!r}: {len(self)} rows, {self.method} "
                f"bandwidth {float(self.bandwidth):g}>")

    def to_text(self) -> str:
        """The text of the ``.kde`` file ``pdstats kde`` writes.

        Returns
        -------
        str
            The file's text, byte for byte.

        Examples
        --------
        >>> print(pdprofile.kde(table, 0, 4000)["S1"].to_text()[:40])
        """
        return self._text

    def _computed_rows(self, what):
        raise TypeError(f"{what} is for profiles made by pdprofile.profile(); "
                        "a Kde holds the text of its .kde file, to_text(), "
                        "and of the record beside it, .record")

    def _stage(self, folder, token, own):
        """Writes the file, its record and (with `own`) its sample into
        `folder` under `token`, as the verbs read a KDE; its path."""
        path = os.path.join(folder, token + ".kde")
        for where, text in ((path, self._text),
                            (path + ".settings", self.record)):
            with open(where, "w", encoding="utf-8", newline="") as f:
                f.write(text)
        sample = os.path.join(folder, token)
        if own and isinstance(self._sample, str):
            os.symlink(os.path.abspath(self._sample), sample)
        elif own and self._sample is not None:
            _core.write_sample(sample, *self._sample)
        return path


class KdeSet(dict):
    """The KDEs of :func:`kde` by sample name, in the order given, with
    ``bandwidths``: the command's table as a DataFrame.

    Attributes
    ----------
    bandwidths : pandas.DataFrame
        The table ``pdstats kde`` prints, its kde column left out.

    Examples
    --------
    >>> kdes = pdprofile.kde(table, 0, 4000)
    >>> list(kdes), kdes.bandwidths["bandwidth"].tolist()
    """

    def __init__(self, items, bandwidths):
        super().__init__(items)
        self.bandwidths = bandwidths


def kde(samples: Samples, xmin: float, xmax: float, *,
        bandwidth: Optional[float] = None, adaptive: bool = False,
        same_bandwidth: bool = False, points: Optional[int] = None,
        step: Optional[float] = None, log: bool = False) -> KdeSet:
    """The kernel density estimate of each sample over [xmin, xmax], as
    ``pdstats kde SAMPLE... --range XMIN:XMAX`` makes it (nothing is
    written here).

    Botev's bandwidth of each sample is used unless ``bandwidth`` or
    ``adaptive`` is given.

    Parameters
    ----------
    samples
        The path of a sample file or a :class:`Sample`, a list of them and
        of (values, errors), or a dict of them by name (a :class:`Table`
        is one).
    xmin, xmax : float
        The range.
    bandwidth : float, optional
        One fixed width in x units.
    adaptive : bool, default False
        Abramson's widths on a Botev pilot.
    same_bandwidth : bool, default False
        The median of the samples' own bandwidths for all.
    points : int, optional
        The grid's points from xmin to xmax, both included (16,384 unless
        given).
    step : float, optional
        The grid's step instead.
    log : bool, default False
        The estimate of ln x (xmin above 0).

    Returns
    -------
    KdeSet
        A dict of :class:`Kde` by sample name whose rows are the very
        numbers of the ``.kde`` files the command writes, with
        ``.bandwidths``, the command's table (sample, grains, outside,
        method, scale, bandwidth, root, least_width, greatest_width; its
        kde column, the path of a file, is left out).

    Raises
    ------
    pdprofile.Error
        With the command's message for a sample it cannot estimate (one
        grain, all equal, NaN values) or options that do not go together.
    pdprofile.SampleError
        For a sample file it cannot read.
    ValueError
        For a range that is not xmin < xmax.

    Examples
    --------
    >>> kdes = pdprofile.kde(table, 0, 4000)
    >>> kdes.bandwidths[["sample", "bandwidth"]]
    >>> pdprofile.compare(kdes)
    """
    lo, hi = _bound(xmin, "xmin"), _bound(xmax, "xmax")
    if not lo < hi:
        raise ValueError(
            f"the range must have xmin below xmax, not {lo:g} to {hi:g}")
    options = [f"--range={float(xmin)!r}:{float(xmax)!r}"]
    if bandwidth is not None:
        options.append(_number("--bandwidth", bandwidth))
    for option, on in (("--adaptive", adaptive),
                       ("--same-bandwidth", same_bandwidth), ("--log", log)):
        if on:
            options.append(option)
    for option, value in (("--points", points), ("--step", step)):
        if value is not None:
            options.append(_number(option, value))
    with StagedSamples(samples) as staged, staged.errors():
        table, texts = _core.run_kde(options, staged.files)
        frame = staged.rename_frame(_frame(table), columns=("sample",))
        frame = frame.drop(columns="kde")
        given = list(_items_of(samples))
        rows = list(csv.reader(io.StringIO(table)))
        column = rows[0].index("bandwidth")
        kdes = {}
        for i, (text, record) in enumerate(texts):
            row = frame.iloc[i]
            path = os.path.join(staged._dir, f"kde-{i + 1}.kde")
            with open(path, "w", encoding="utf-8", newline="") as f:
                f.write(text)
            kdes[row["sample"]] = Kde(
                row["sample"], text, staged.rename(record),
                np.float32(rows[i + 1][column]),
                row["method"], given[i], _core.read_profile(path))
        return KdeSet(kdes, frame)


def _items_of(samples):
    """Each sample as a Kde keeps it for the verbs: a path or the pairs."""
    if isinstance(samples, (str, os.PathLike, Sample)):
        samples = [samples]
    elif isinstance(samples, dict):
        samples = list(samples.values())
    for item in samples:
        if isinstance(item, (str, os.PathLike)):
            yield os.fspath(item)
        else:
            values, errors = item
            yield (_column(values, "values"),
                   None if errors is None else _column(errors, "errors"))
