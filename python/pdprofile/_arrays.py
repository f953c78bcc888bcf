"""Arrays and numbers as the engine takes them: columns of float32 or
float64, bounds as pdprofile reads them."""

import numpy as np


def _column(a, what):
    """`a` as a one-dimensional float32 or float64 array, converted only
    when it is neither (the engine reads both in place)."""
    array = np.asarray(a)
    if array.dtype != np.float32 and array.dtype != np.float64:
        if array.dtype.kind not in "fiub":
            raise TypeError(f"{what} must be numbers, not {array.dtype}")
        array = array.astype(np.float32)
    if array.ndim != 1:
        raise ValueError(
            f"{what} must be one-dimensional, not {array.ndim}-dimensional")
    return array


def _bound(v, what):
    """A bound as the float32 pdprofile reads it."""
    v = float(v)
    if not np.isfinite(v) or abs(v) > np.finfo(np.float32).max:
        raise ValueError(f"{what} must be a finite float32 number, not {v}")
    return float(np.float32(v))
