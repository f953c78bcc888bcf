"""Kernel density estimates of samples, as ``pdstats kde`` makes them: the
rows of each ``.kde`` file and the record beside it, and the table of the
bandwidths."""

from __future__ import annotations

from typing import Optional

import numpy as np

from . import _core
from ._arrays import _bound
from ._profiles import Profile
from ._errors import Error
from ._messages import keyword_errors
from ._stats import _sample_items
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

    # What the verbs take for a KDE (its text and record) rather than rows.
    _is_kde = True

    def _computed_rows(self, what):
        raise TypeError(f"{what} is for profiles made by pdprofile.profile(); "
                        "a Kde holds the text of its .kde file, to_text(), "
                        "and of the record beside it, .record")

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
    method = "botev"
    if bandwidth is not None:
        if adaptive:
            raise Error("bandwidth and adaptive=True cannot both be given: "
                        "adaptive=True takes Botev's bandwidth as its pilot")
        if same_bandwidth:
            raise Error("same_bandwidth=True goes with Botev's bandwidth "
                        "(the default) or adaptive=True; bandwidth is one "
                        "bandwidth for all samples already")
        width = _positive("bandwidth", bandwidth)
        if not np.isfinite(np.float32(width)):
            raise Error("bandwidth needs a bandwidth a float can hold, "
                        f"not {bandwidth!r}")
        method = "fixed"
    elif adaptive:
        method = "adaptive"
    if points is not None and step is not None:
        raise Error("points and step cannot both be given")
    grid = ("points", float(lo), float(hi), _DEFAULT_POINTS, 0.0)
    if points is not None:
        if isinstance(points, (bool, np.bool_)) or \
                not isinstance(points, (int, np.integer)) or \
                not 2 <= int(points) <= _MOST_POINTS:
            raise Error(f"points needs a whole number of points from 2 to "
                        f"{_MOST_POINTS}, not {points!r}")
        grid = ("points", float(lo), float(hi), int(points), 0.0)
    elif step is not None:
        grid = ("step", float(lo), float(hi), 0, _positive("step", step))
    if log and not lo > 0:
        raise Error(f"log=True needs LOW above 0 (xmin, here {lo:g}): the "
                    "estimate is made on ln x")
    given = _sample_items(samples)
    with keyword_errors():
        made, table, _ = _core.kde_samples(
            given, grid, method,
            0.0 if bandwidth is None else float(bandwidth),
            bool(same_bandwidth), bool(log))
    import pandas as pd
    frame = pd.DataFrame(table, columns=_BANDWIDTH_COLUMNS)
    kdes = {}
    for (name, text, record, x, density, cumulative), item, row in zip(
            made, given, table):
        sample = item[1] if item[1] is not None else (item[2], item[3])
        kdes[name] = Kde(name, text, record, np.float32(row[5]), row[3],
                         sample, (x, density, cumulative))
    return KdeSet(kdes, frame)


_DEFAULT_POINTS = 16384
_MOST_POINTS = 10000000
_BANDWIDTH_COLUMNS = ["sample", "grains", "outside", "method", "scale",
                      "bandwidth", "root", "least_width", "greatest_width"]


def _positive(keyword, value):
    """`value` as a float above 0, as the command takes its option."""
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{keyword} needs a number, not {value!r}")
    number = float(value)
    if not (np.isfinite(number) and number > 0):
        raise Error(f"{keyword} needs a number above 0, not {value!r}")
    return number
