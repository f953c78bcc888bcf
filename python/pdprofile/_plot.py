"""Pictures: pdplot's picture of profiles and pdstats' map, as SVG that
Jupyter shows inline, or written as SVG, PNG or PDF."""

from __future__ import annotations

import os
from typing import Mapping, Optional, Sequence, Tuple, Union

from . import _core
from ._staging import Staged
from ._stats import _map_svg, _mda_run, _number
from ._types import Path, Profiles, ProfileSamples, Samples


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

    Examples
    --------
    >>> picture = pdprofile.plot([p1, p2])
    >>> picture.width, picture.height, picture.svg[:5]
    """

    __slots__ = ("svg", "width", "height", "dpi", "_dpi_given", "_profiles",
                 "_inputs")

    def __init__(self, svg, width, height, dpi, dpi_given=False, profiles=(),
                 inputs=()):
        self.svg = svg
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
         rug: bool = False, histogram: Optional[float] = None,
         peaks: bool = False, cumulative: bool = True,
         width: Optional[int] = None, height: Optional[int] = None,
         dpi: Optional[int] = None) -> Picture:
    """pdplot's picture of the profiles: each density against x and,
    dashed, its cumulative percentage, one colour a sample, a legend naming
    each. The keywords are pdplot's options.

    Parameters
    ----------
    profiles
        As for :func:`compare`.
    samples : None, False or list, optional
        As for :func:`compare` (None: each profile's own, read for the rug
        and histogram as pdplot reads them; a list names one for every
        profile).
    title, xlabel, ylabel : str, optional
        The picture's texts (``x`` and ``Density`` unless given).
    labels : dict, optional
        Legend texts by profile name.
    xrange : (float, float), optional
        The x axis's (low, high).
    stack : bool, default False
        A panel a sample.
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

    Returns
    -------
    Picture
        The SVG picture.

    Raises
    ------
    ValueError
        For rug or histogram without samples, a list of samples with a
        gap, or a label's name with ``=``.
    pdprofile.Error
        With pdplot's message, e.g. for an option out of range.

    Examples
    --------
    >>> pdprofile.plot({"S1": p1, "S2": p2}, xlabel="Age (Ma)", rug=True)
    """
    options = []
    for option, text in (("--title", title), ("--xlabel", xlabel),
                         ("--ylabel", ylabel)):
        if text is not None:
            options.append(f"{option}={text}")
    if xrange is not None:
        low, high = xrange
        options.append(f"--xrange={float(low)!r}:{float(high)!r}")
    for option, on in (("--stack", stack), ("--rug", rug),
                       ("--peaks", peaks), ("--no-cumulative", not cumulative)):
        if on:
            options.append(option)
    if histogram is not None:
        options.append(_number("--histogram", histogram))
    for option, value in (("--width", width), ("--height", height),
                          ("--dpi", dpi)):
        if value is not None:
            options.append(_number(option, value))
    if samples is False and (rug or histogram is not None):
        raise ValueError("rug and histogram draw the samples: give "
                         "samples=None for each profile's own, or a list")
    if isinstance(samples, (list, tuple)) and any(s is None for s in samples):
        raise ValueError("samples names a sample for every profile; give "
                         "samples=None for each profile's own")
    with Staged(profiles, samples) as staged, staged.errors():
        named = dict(staged.labels)
        shown = {theirs: ours for ours, theirs in staged.labels}
        for path, text in named.items():
            options.append(f"--label={path}={text}")
        for name, text in (labels or {}).items():
            name = shown.get(str(name), str(name))
            if "=" in name:
                raise ValueError(f"labels: a profile name with '=': {name!r}")
            options.append(f"--label={name}={text}")
        svg, w, h, d, read = _core.plot_svg(options, staged.files,
                                            staged.samples)
        svg = staged.rename(svg)
        ours = set(named)
        return Picture(svg, w, h, d, dpi is not None,
                       [f for f in staged.files if f not in ours],
                       [f for f in read if not f.startswith(staged._dir)])


def plot_map(profiles: Profiles, *, metric: Optional[str] = None,
             nonmetric: bool = False,
             samples: ProfileSamples = None) -> Picture:
    """The picture of :func:`mds`'s map, as ``pdstats map`` draws it: a
    labelled point a sample, both axes on one scale, the method and the
    stress above.

    Parameters
    ----------
    profiles, metric, nonmetric, samples
        As for :func:`mds`.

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
    svg = _map_svg(profiles, metric, nonmetric, samples)
    width, height = _core.map_size
    return Picture(svg, width, height, _core.default_dpi())


def plot_shepard(profiles: Profiles, *, metric: Optional[str] = None,
                 nonmetric: bool = False,
                 samples: ProfileSamples = None) -> Picture:
    """The Shepard plot of :func:`mds`'s map, as ``pdstats map --shepard``
    draws it: each pair's dissimilarity against its distance on the map,
    and the fit the stress is measured against.

    Parameters
    ----------
    profiles, metric, nonmetric, samples
        As for :func:`mds`.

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
    svg = _map_svg(profiles, metric, nonmetric, samples, shepard=True)
    width, height = _core.map_size
    return Picture(svg, width, height, _core.default_dpi())


def plot_mda(samples: Samples, *,
             methods: Union[str, Sequence[str], None] = None,
             seed: Optional[int] = None) -> Picture:
    """The picture of :func:`mda`'s ages, as ``pdstats mda --plot`` draws
    it: each sample's youngest grains and every method's age with its
    interval.

    Parameters
    ----------
    samples, methods, seed
        As for :func:`mda`.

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
    _, svg, height = _mda_run(samples, methods, seed, True)
    return Picture(svg, _core.mda_width, height, _core.default_dpi())
