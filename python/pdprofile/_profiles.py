"""Profiles: computed by pdprofile's engine, written as pdprofile writes
them, read back from profile files."""

from __future__ import annotations

import os
import warnings
from typing import TYPE_CHECKING, Any, Optional, Union

import numpy as np
import numpy.typing as npt

from . import _core, _plot
from ._arrays import _bound, _column
from ._plot import Picture
from ._types import Path, ProfileBase

if TYPE_CHECKING:
    import pandas as pd


class Profile(ProfileBase):
    """The density profile of a sample on its grid, as pdprofile computes it.

    ``x``, ``density`` and ``cumulative`` (percent, capped at 100) are
    arrays of one row a grid point; ``x, density, cumulative = p``
    unpacks them. A profile made by :func:`profile` holds float32 arrays,
    the very floats of the ``.prob`` file pdprofile writes, and its sample
    (``values``, ``errors``); one read by :func:`read_profile` holds the
    file's numbers as float64 and its ``path``. In Jupyter a profile shows
    as pdplot's picture of it.

    Attributes
    ----------
    name : str or None
        The name in tables and legends.
    x, density, cumulative : numpy.ndarray
        The rows: float32 for a computed profile, float64 for one read.
    values, errors : numpy.ndarray or None
        The sample of a computed profile (None for one read).
    path : str or None
        The file of a profile read (None for one computed).
    xmin, xmax : float or None
        The range of a computed profile (None for one read).

    Examples
    --------
    >>> p = pdprofile.profile([10.0, 12.5], [2.0, 1.5], 0, 20, name="run1")
    >>> x, density, cumulative = p
    >>> len(p), float(x[1]), float(cumulative[-1])
    (2048, 0.009765625, 99.99996948242188)
    """

    __slots__ = ("name", "x", "density", "cumulative", "path", "_rows",
                 "_values", "_errors", "xmin", "xmax")

    def __init__(self, name, x, density, cumulative, *, path=None, rows=None,
                 values=None, errors=None, xmin=None, xmax=None):
        self.name = name
        self.x = x
        self.density = density
        self.cumulative = cumulative
        self.path = path
        self._rows = rows
        self._values = values
        self._errors = errors
        self.xmin = xmin
        self.xmax = xmax

    @property
    def values(self) -> Optional[np.ndarray]:
        """The sample's values as float32 (None for a profile read from a
        file)."""
        return None if self._values is None else np.asarray(
            self._values, dtype=np.float32)

    @property
    def errors(self) -> Optional[np.ndarray]:
        """The sample's one-sigma errors as float32 (None for a profile read
        from a file)."""
        return None if self._errors is None else np.asarray(
            self._errors, dtype=np.float32)

    @property
    def in_memory(self) -> bool:
        """True for a profile made by :func:`profile`, not read from a
        file."""
        return self._rows is not None

    def __iter__(self):
        return iter((self.x, self.density, self.cumulative))

    def __len__(self):
        return len(self.x)

    def __repr__(self):
        where = f", {self.path!r}" if self.path else ""
        pairs = f", {len(self._values)} pairs" if self._values is not None \
            else ""
        span = f" over {float(self.x[0]):g} to {float(self.x[-1]):g}" \
            if len(self.x) else ""
        return f"<Profile {self.name!r}: {len(self)} rows{span}{pairs}{where}>"

    def to_frame(self) -> pd.DataFrame:
        """The rows as a pandas DataFrame.

        Returns
        -------
        pandas.DataFrame
            Columns x, density and cumulative, one row a grid point.

        Examples
        --------
        >>> pdprofile.read_profile("run1.prob").to_frame().head(3)
        """
        import pandas as pd
        return pd.DataFrame({"x": self.x, "density": self.density,
                             "cumulative": self.cumulative})

    def to_text(self) -> str:
        """The text of the profile file pdprofile writes (LF line ends).

        Returns
        -------
        str
            The file's text, byte for byte.

        Raises
        ------
        TypeError
            For a profile read from a file (its text is the file's).

        Examples
        --------
        >>> print(pdprofile.profile([10.0], [2.0], 0, 20).to_text()[:39])
           0.000000  7.433597E-07  7.259372E-07
        """
        return _core.profile_text(self._computed_rows("to_text"))

    def write(self, path: Path) -> None:
        """Writes the profile file, as :func:`write_profile`.

        Parameters
        ----------
        path : str or os.PathLike
            The file, its name ending in ``.prob``.

        Examples
        --------
        >>> p = pdprofile.profile([10.0, 12.5], [2.0, 1.5], 0, 20)
        >>> p.write("run1.prob")
        """
        write_profile(path, self)

    def plot(self, **options: Any) -> Picture:
        """pdplot's picture of this profile.

        Parameters
        ----------
        **options
            The keywords of :func:`plot`.

        Returns
        -------
        Picture
            The picture, shown inline by Jupyter.

        Examples
        --------
        >>> pdprofile.read_profile("run1.prob").plot(xlabel="Age (Ma)")
        """
        return _plot.plot([self], **options)

    def _repr_svg_(self) -> str:
        return self.plot().svg

    def _computed_rows(self, what):
        if self._rows is None:
            raise TypeError(
                f"{what} needs a profile made by pdprofile.profile(); this "
                f"one was read from {self.path}, whose text it is")
        return self._rows


def profile(values: npt.ArrayLike, errors: npt.ArrayLike, xmin: float,
            xmax: float, *, name: Optional[str] = None) -> Profile:
    """The density profile of the pairs over [xmin, xmax], as pdprofile
    computes it: bit for bit the rows of the ``.prob`` file the command
    writes for the same sample and range.

    The grid has 2048 steps for a range up to 400, else 16384, from
    ``xmin`` by repeated addition of the step. The engine runs without the
    interpreter lock, on every core.

    Parameters
    ----------
    values, errors : array_like
        The values and their one-sigma errors, of one length; float32 and
        float64 arrays are read in place at any stride, other numbers
        converted once, and every value is rounded to float32 as pdprofile
        rounds the numbers it reads.
    xmin, xmax : float
        The range, each bound as the float32 pdprofile reads.
    name : str, optional
        The profile's name in tables and legends.

    Returns
    -------
    Profile
        Its float32 rows and the sample.

    Raises
    ------
    ValueError
        For arrays of different lengths, no pairs, a NaN value or error,
        an error of 0 (each would make every density NaN), an error below
        0 (densities below 0), a range that is not xmin < xmax, or
        non-finite bounds.

    Warns
    -----
    RuntimeWarning
        Where the grid's step is too small for single precision and the
        profile ends early.

    Examples
    --------
    >>> x, density, cumulative = pdprofile.profile([10.0, 12.5], [2.0, 1.5],
    ...                                            0, 20)
    >>> float(density.max())
    0.186...
    """
    v = _column(values, "values")
    e = _column(errors, "errors")
    lo = _bound(xmin, "xmin")
    hi = _bound(xmax, "xmax")
    if not lo < hi:
        raise ValueError(
            f"the range must have xmin below xmax, not {lo:g} to {hi:g}")
    rows, step_lost = _core.profile(v, e, lo, hi)
    if step_lost:
        warnings.warn(
            "grid step too small for single precision; profile ends at "
            f"x = {float(rows[-1, 0]):g}", RuntimeWarning, stacklevel=2)
    if np.isnan(rows[:, 1]).any():
        raise ValueError(
            "the densities are NaN: an error is too small to be squared in "
            "single precision")
    return Profile(name, rows[:, 0], rows[:, 1], rows[:, 2], rows=rows,
                   values=v, errors=e, xmin=lo, xmax=hi)


def _profile_path(path):
    path = os.fspath(path)
    name = os.path.basename(path)
    if not name.endswith(".prob") or name == ".prob":
        raise ValueError(
            f"a profile file's name ends in .prob, as pdprofile names it, "
            f"not {path!r}: that keeps a sample from being written over")
    if path != path.strip(" "):
        raise ValueError(f"{path!r}: a path with blanks at either end")
    return path


def write_profile(path: Path, values: Union[Profile, npt.ArrayLike],
                  errors: Optional[npt.ArrayLike] = None,
                  xmin: Optional[float] = None,
                  xmax: Optional[float] = None) -> None:
    """Writes a profile file byte for byte as pdprofile writes it.

    The rows go out statement by statement through pdprofile's own
    writer, so line ends, number forms and permissions follow the same
    settings (``KORVEN_RT_FLAGS``, ``UMASK``). An earlier file is replaced
    only whole; a failed write leaves it as it was.

    Parameters
    ----------
    path : str or os.PathLike
        The file; its name must end in ``.prob``.
    values : array_like or Profile
        The sample's values, or a :class:`Profile` made by
        :func:`profile`, given alone.
    errors : array_like, optional
        The one-sigma errors (with values).
    xmin, xmax : float, optional
        The range (with values).

    Raises
    ------
    ValueError
        For a name not ending in ``.prob``, and as :func:`profile`.
    TypeError
        For a Profile given with more arguments, values without errors
        and range, or a profile read from a file.
    pdprofile.Error
        Where the file cannot be written.

    Examples
    --------
    >>> pdprofile.write_profile("run1.prob", [10.0, 12.5], [2.0, 1.5], 0, 20)
    """
    path = _profile_path(path)
    if isinstance(values, Profile):
        if errors is not None or xmin is not None or xmax is not None:
            raise TypeError("a Profile is written alone: "
                            "write_profile(path, profile)")
        p = values
    else:
        if errors is None or xmin is None or xmax is None:
            raise TypeError(
                "write_profile(path, values, errors, xmin, xmax) or "
                "write_profile(path, profile)")
        p = profile(values, errors, xmin, xmax)
    _core.write_profile(path, p._computed_rows("write_profile"))


def read_profile(path: Path) -> Profile:
    """Reads a profile file.

    Parameters
    ----------
    path : str or os.PathLike
        The profile file.

    Returns
    -------
    Profile
        Its rows as float64 arrays, named by its sample
        (``data/run1.prob`` is ``run1``).

    Raises
    ------
    pdprofile.Error
        Naming the file and line where a row is not three numbers.

    Examples
    --------
    >>> p = pdprofile.read_profile("run1.prob")
    >>> p.name, len(p)
    ('run1', 2048)
    """
    path = os.fspath(path)
    x, density, cumulative = _core.read_profile(path)
    return Profile(_core.sample_name(path), x, density, cumulative, path=path)
