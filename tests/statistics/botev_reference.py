#!/usr/bin/python3
"""A second Botev, Grotowski and Kroese (2010) bandwidth, written for the test
of pdstats' own with numpy and scipy: the histogram by numpy's searchsorted,
the cosine transform by scipy.fft, the root by scipy's brentq.

Reads sample files (value and error a line, blank separated) and prints, for
each, the bandwidth, whether the equation had a root (1 or 0) and the number
of distinct values. The values are taken as the single-precision floats the
suite's reader makes of them.
"""
import sys

import numpy as np
import scipy.fft
import scipy.optimize

BINS = 2 ** 14
STAGES = 7


def residual(t, distinct, squares, a2):
    """t - xi gamma^[7](t), as in section 5 of the paper."""
    f = 2 * np.pi ** (2 * STAGES) * np.sum(
        squares ** STAGES * a2 * np.exp(-squares * np.pi ** 2 * t))
    for s in range(STAGES - 1, 1, -1):
        k0 = np.prod(np.arange(1, 2 * s, 2, dtype=float)) / np.sqrt(2 * np.pi)
        const = (1 + 0.5 ** (s + 0.5)) / 3
        time = (2 * const * k0 / distinct / f) ** (2 / (3 + 2 * s))
        f = 2 * np.pi ** (2 * s) * np.sum(
            squares ** s * a2 * np.exp(-squares * np.pi ** 2 * time))
    return t - (2 * distinct * np.sqrt(np.pi) * f) ** (-2 / 5)


def bandwidth(values):
    low, high = values.min(), values.max()
    spread = high - low
    mesh_low, mesh_high = low - spread / 10, high + spread / 10
    width = mesh_high - mesh_low
    mesh = mesh_low + np.arange(BINS) * (width / (BINS - 1))
    # Bin k holds mesh[k] <= x < mesh[k + 1].
    counts = np.bincount(np.searchsorted(mesh, values, side="right") - 1,
                         minlength=BINS)
    a = scipy.fft.dct(counts / len(values), type=2)
    a2 = (a[1:] / 2) ** 2
    squares = np.arange(1, BINS, dtype=float) ** 2
    distinct = len(np.unique(values))
    with np.errstate(divide="ignore", over="ignore", under="ignore"):
        tol = 1e-12 + 0.01 * (min(max(distinct, 50), 1050) - 50) / 1000
        at_zero = residual(0.0, distinct, squares, a2)
        while True:
            at_tol = residual(tol, distinct, squares, a2)
            if at_tol == 0 or np.sign(at_zero) * np.sign(at_tol) < 0:
                t = scipy.optimize.brentq(residual, 0.0, tol,
                                          args=(distinct, squares, a2),
                                          xtol=1e-300, rtol=8.9e-16,
                                          maxiter=500)
                root = 1
                break
            if tol == 0.1:
                t = 0.28 * distinct ** (-2 / 5)
                root = 0
                break
            tol = min(2 * tol, 0.1)
    return np.sqrt(t) * width, root, distinct


def main():
    for path in sys.argv[1:]:
        values = np.loadtxt(path, usecols=0, ndmin=1, dtype=np.float32)
        h, root, distinct = bandwidth(values.astype(np.float64))
        print(repr(float(h)), root, distinct)


if __name__ == "__main__":
    main()
