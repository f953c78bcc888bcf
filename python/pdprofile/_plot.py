"""Pictures: pdplot's picture of profiles and pdstats' map, as SVG that
Jupyter shows inline, or written as SVG, PNG or PDF."""

from __future__ import annotations

import os
import warnings
from typing import Mapping, Optional, Sequence, Tuple, Union

import numpy as np

from . import _core
from ._arrays import _column
from ._messages import keyword_errors, keyword_words
from ._stats import _map_svg, _mda_run
from ._types import Path, ProfileBase, Profiles, ProfileSamples, Samples


class Picture:
    """A picture of the suite: ``svg`` holds the SVG document, which
    Jupyter shows inline; :meth:`save` writes it as SVG, PNG or PDF.

    Attributes
    ----------
    svg : str
        The SVG document.
    width, height : int
        The size in pixels.
    dpi : int
        The dots per inch of a PNG saved.
    notes : list of str
        What the drawing told (also given as warnings), e.g. a profile
        whose peaks are marked without the pairs rule, its sample not found.

    Examples
    --------
    >>> picture = pdprofile.plot([p1, p2])
    >>> picture.width, picture.height, picture.svg[:5]
    """

    __slots__ = ("svg", "width", "height", "dpi", "notes", "_dpi_given",
                 "_profiles", "_inputs")

    def __init__(self, svg, width, height, dpi, dpi_given=False, profiles=(),
                 inputs=(), notes=()):
        self.svg = svg
        self.notes = list(notes)
        self.width = width
        self.height = height
        self.dpi = dpi
        self._dpi_given = dpi_given
        self._profiles = list(profiles)
        self._inputs = list(inputs)

    def _repr_svg_(self) -> str:
        return self.svg

    def __repr__(self):
        return f"<Picture {self.width} x {self.height}>"

    def save(self, path: Path) -> None:
        """Writes the picture through the same renderer as pdplot. As
        pdplot, it never writes over a profile file, the sample beside one,
        or a file the picture was drawn from, and replaces an earlier
        picture only whole.

        Parameters
        ----------
        path : str or os.PathLike
            PNG for ``.png`` (at ``dpi`` dots per inch), PDF for ``.pdf``,
            else SVG.

        Raises
        ------
        ValueError
            For a dpi given to a picture saved as other than PNG.
        pdprofile.Error
            With pdplot's message where the file cannot or may not be
            written.

        Examples
        --------
        >>> pdprofile.plot([p1, p2]).save("fig2.pdf")
        """
        path = os.fspath(path)
        if self._dpi_given and not path.lower().endswith(".png"):
            raise ValueError(f"dpi is for PNG pictures, and {path} is not one")
        _core.save_picture(self.svg, self.width, self.height, self.dpi, path,
                           self._profiles, self._inputs)


def plot(profiles: Profiles, *, samples: ProfileSamples = None,
         title: Optional[str] = None, xlabel: Optional[str] = None,
         ylabel: Optional[str] = None,
         labels: Optional[Mapping[str, str]] = None,
         xrange: Optional[Tuple[float, float]] = None, stack: bool = False,
         same_scale: bool = False, log_x: Optional[bool] = None,
         edf: bool = False, band: Optional[float] = None,
         mark_ks: bool = False,
         rug: bool = False, histogram: Optional[float] = None,
         peaks: bool = False, cumulative: bool = True,
         width: Optional[int] = None, height: Optional[int] = None,
         dpi: Optional[int] = None, size: Optional[str] = None,
         font_size: Optional[str] = None) -> Picture:
    """pdplot's picture of the profiles: each density against x and,
    dashed, its cumulative percentage, one colour a sample, a legend naming
    each. The keywords are pdplot's options.

    Parameters
    ----------
    profiles
        As for :func:`compare`.
    samples : None, False or list, optional
        As for :func:`compare` (None: each profile's own, the pairs a
        computed profile was made of or the sample file beside a profile
        file, read as pdplot reads it; False: none; a list names one for
        every profile, each checked to have made it).
    title, xlabel, ylabel : str, optional
        The picture's texts (``x`` and ``Density`` unless given).
    labels : dict, optional
        Legend texts by profile name.
    xrange : (float, float), optional
        The x axis's (low, high).
    stack : bool, default False
        A panel a sample.
    same_scale : bool, default False
        Stacked, one density scale for every panel.
    log_x : bool, optional
        True: x on a log axis; False: on a linear one, refused for a KDE
        file of ln x (``kde(..., log=True)``), which is drawn on a log axis
        unless given.
    edf : bool, default False
        Each sample's empirical distribution function as steps on the
        cumulative axis (pdplot's ``--cumulative``).
    band : float, optional
        With edf, the Dvoretzky-Kiefer-Wolfowitz band of this confidence
        in percent (e.g. 95) about each.
    mark_ks : bool, default False
        With edf and two profiles, their KS D and Kuiper V gaps marked on
        the steps (pdplot's ``--mark ks``).
    rug : bool, default False
        A tick a measurement.
    histogram : float, optional
        The bin width of a histogram of each sample.
    peaks : bool, default False
        Mark each profile's peaks.
    cumulative : bool, default True
        Draw the cumulative curves.
    width, height : int, optional
        The size in pixels.
    dpi : int, optional
        The dots per inch of a PNG.
    size : str, optional
        The size for print with its unit, as pdplot's ``--size``:
        ``"85mm"``, ``"170mmx120mm"``, ``"3.5in"``.
    font_size : str, optional
        The text size as printed at that size, ``"7pt"``.

    Returns
    -------
    Picture
        The SVG picture.

    Raises
    ------
    ValueError
        For rug or histogram without samples, a list of samples with a
        gap, a sample given for a KDE in memory (it draws its own), or a
        sample of values alone.
    pdprofile.Error
        With pdplot's message, e.g. for an option out of range.

    Examples
    --------
    >>> pdprofile.plot({"S1": p1, "S2": p2}, xlabel="Age (Ma)", rug=True)
    """
    needed = rug or histogram is not None or peaks or edf
    if samples is False and (rug or histogram is not None):
        raise ValueError("rug and histogram draw the samples: give "
                         "samples=None for each profile's own, or a list")
    if samples is False and edf:
        raise ValueError("edf draws the samples: give samples=None for "
                         "each profile's own, or a list")
    if isinstance(samples, (list, tuple)) and any(s is None for s in samples):
        raise ValueError("samples names a sample for every profile; give "
                         "samples=None for each profile's own")
    if samples is not None and samples is not False and \
            not isinstance(samples, (list, tuple)):
        raise TypeError("samples is None (each profile's own), False "
                        "(none) or a list, one entry a profile")
    given, own = _given_profiles(profiles, needed)
    if samples is None:
        beside = own
    elif samples is False:
        beside = [None] * len(given)
    else:
        if len(samples) != len(given):
            raise ValueError(f"one sample for each profile, not "
                             f"{len(samples)} for {len(given)}")
        beside = [_given_sample(i, s, given[i])
                  for i, s in enumerate(samples)]
    named = [(str(name), str(text)) for name, text in (labels or {}).items()]
    with keyword_errors():
        svg, w, h, d, notes, read = _core.plot_profiles(
            given, beside, title=title, xlabel=xlabel, ylabel=ylabel,
            labels=named,
            xrange=None if xrange is None else
            (_float("xrange", xrange[0]), _float("xrange", xrange[1])),
            stack=stack, same_scale=same_scale,
            log_x=None if log_x is None else bool(log_x), edf=edf,
            band=None if band is None else _float("band", band),
            mark_ks=mark_ks, rug=rug,
            histogram=None if histogram is None else
            _float("histogram", histogram),
            peaks=peaks, cumulative=cumulative,
            width=_whole("width", width), height=_whole("height", height),
            dpi=_whole("dpi", dpi),
            size=None if size is None else str(size),
            font_size=None if font_size is None else str(font_size))
    notes = [keyword_words(note) for note in notes]
    for note in notes:
        warnings.warn(note, UserWarning, stacklevel=2)
    files = [data for kind, data, _ in given if kind == "file"]
    return Picture(svg, w, h, d, dpi is not None, files, read, notes)


def _float(keyword, value):
    if isinstance(value, (bool, np.bool_)):
        raise TypeError(f"{keyword} needs a number, not {value!r}")
    return float(value)


def _whole(keyword, value):
    if value is None:
        return None
    if isinstance(value, (bool, np.bool_)) or \
            not isinstance(value, (int, np.integer)):
        raise TypeError(f"{keyword} needs a whole number, not {value!r}")
    return int(value)


def _items(profiles):
    """(name given or None, profile or path) for each profile."""
    if isinstance(profiles, (ProfileBase, str, os.PathLike)):
        return [(None, profiles)]
    if isinstance(profiles, dict):
        return [(str(k), v) for k, v in profiles.items()]
    return [(None, p) for p in profiles]


def _given_profiles(profiles, needed):
    """Each profile as the module takes it, (kind, data, name), and its own
    sample: a file's is looked for beside it, a computed profile's pairs and
    a KDE's sample are those that made it (taken only where `needed`)."""
    items = _items(profiles)
    if not items:
        raise ValueError("no profile given")
    given, own = [], []
    for i, (name, item) in enumerate(items):
        if isinstance(item, ProfileBase) and not item.in_memory \
                and getattr(item, "record", None) is None:
            item = item.path
        if isinstance(item, (str, os.PathLike)):
            given.append(("file", os.fspath(item), name or ""))
            own.append(("beside",))
            continue
        if not isinstance(item, ProfileBase):
            raise TypeError(
                "a profile is a pdprofile.Profile or the path of a "
                f"profile file, not {type(item).__name__}")
        shown = name or item.name or f"profile {i + 1}"
        if getattr(item, "record", None) is not None:  # a Kde
            given.append(("text", item.to_text(), shown))
            sample = item._sample
        else:
            given.append(("rows", item._rows, shown))
            sample = (item._values, item._errors)
        if not needed or sample is None:
            own.append(None)
        elif isinstance(sample, str):
            own.append(("file", sample, False))
        else:
            own.append(_pairs(sample, f"the sample of {shown}", False))
    return given, own


def _pairs(sample, label, check):
    values, errors = sample
    if errors is None:
        raise ValueError(f"{label} is values alone: the plot draws a "
                         "profile's sample as pairs (values and errors)")
    return ("pairs", _column(values, "values"), _column(errors, "errors"),
            label, check)


def _given_sample(i, sample, profile):
    """samples[i] as the module takes it, checked to have made its
    profile."""
    if profile[0] == "text":
        raise ValueError(f"samples[{i}] is given for a KDE in memory, which "
                         "draws the sample it was made of: give "
                         "samples=None")
    if isinstance(sample, (str, os.PathLike)):
        return ("file", os.fspath(sample), True)
    return _pairs(sample, f"sample {i + 1}", True)


def plot_map(profiles: Profiles, *, metric: Optional[str] = None,
             nonmetric: bool = False,
             samples: ProfileSamples = None, title: str = "",
             ylabel: Optional[str] = None) -> Picture:
    """The picture of :func:`mds`'s map, as ``pdstats map`` draws it: a
    labelled point a sample, both axes on one scale, the method and the
    stress above.

    Parameters
    ----------
    profiles, metric, nonmetric, samples
        As for :func:`mds`.
    title : str, optional
        A title above the picture.
    ylabel : str, optional
        The y axis title (default "Dimension 2").

    Returns
    -------
    Picture
        The map.

    Raises
    ------
    pdprofile.Error
        As :func:`mds`.

    Examples
    --------
    >>> pdprofile.plot_map([p1, p2, p3])
    """
    svg = _map_svg(profiles, metric, nonmetric, samples, title=str(title),
                   map_ylabel="" if ylabel is None else str(ylabel))
    width, height = _core.map_size
    return Picture(svg, width, height, _core.default_dpi())


def plot_shepard(profiles: Profiles, *, metric: Optional[str] = None,
                 nonmetric: bool = False,
                 samples: ProfileSamples = None, title: str = "",
                 ylabel: Optional[str] = None) -> Picture:
    """The Shepard plot of :func:`mds`'s map, as ``pdstats map --shepard``
    draws it: each pair's dissimilarity against its distance on the map,
    and the fit the stress is measured against.

    Parameters
    ----------
    profiles, metric, nonmetric, samples
        As for :func:`mds`.
    title : str, optional
        A title above the picture.
    ylabel : str, optional
        The y axis title (default "Distance on the map").

    Returns
    -------
    Picture
        The Shepard plot.

    Raises
    ------
    pdprofile.Error
        As :func:`mds`.

    Examples
    --------
    >>> pdprofile.plot_shepard([p1, p2, p3], nonmetric=True)
    """
    svg = _map_svg(profiles, metric, nonmetric, samples, shepard=True,
                   title=str(title),
                   shepard_ylabel="" if ylabel is None else str(ylabel))
    width, height = _core.map_size
    return Picture(svg, width, height, _core.default_dpi())


def plot_mda(samples: Samples, *,
             methods: Union[str, Sequence[str], None] = None,
             seed: Optional[int] = None, title: str = "",
             ylabel: Optional[str] = None) -> Picture:
    """The picture of :func:`mda`'s ages, as ``pdstats mda --plot`` draws
    it: each sample's youngest grains and every method's age with its
    interval.

    Parameters
    ----------
    samples, methods, seed
        As for :func:`mda`.
    title : str, optional
        A title above the picture.
    ylabel : str, optional
        The y axis title (default "Age (Ma)").

    Returns
    -------
    Picture
        The ages.

    Raises
    ------
    pdprofile.Error
        As :func:`mda`.

    Warns
    -----
    MdaNote
        As :func:`mda`.

    Examples
    --------
    >>> pdprofile.plot_mda(table, methods=["YSG", "YC2s3"])
    """
    _, svg, height = _mda_run(samples, methods, seed, True, title=str(title),
                              ylabel=None if ylabel is None else str(ylabel))
    return Picture(svg, _core.mda_width, height, _core.default_dpi())
