"""Unmixing: the proportions of source samples whose mixture best makes
each sink, at the metric's exact optimum, by the library pdstats unmix
calls, on the profiles and samples in memory."""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Dict, List, NamedTuple, Optional

from . import _core
from ._arrays import _column
from ._messages import keyword_errors
from ._types import (Profiles, ProfileBase, ProfileSamples, SampleBase,
                     profile_items)

if TYPE_CHECKING:
    import numpy as np
    import pandas as pd

    from ._profiles import Profile


class Unmixing(NamedTuple):
    """What :func:`unmix` gives: the tables of ``pdstats unmix`` and of its
    ``--fit``, each sink's model (with ``models=True``) and the notes that
    pdstats prints on standard error.

    >>> a = pdprofile.profile([1, 2], [0.1, 0.1], 0, 20)
    >>> b = pdprofile.profile([3, 4], [0.1, 0.1], 0, 20)
    >>> s = pdprofile.profile([1, 3, 4], [0.1, 0.1, 0.1], 0, 20)
    >>> fit = pdprofile.unmix({"A": a, "B": b}, {"S": s}, models=True)
    >>> fit.models["S"].plot()
    """

    weights: "pd.DataFrame"
    fit: "pd.DataFrame"
    models: Dict[str, "Profile"]
    notes: List[str]


def _unnamed(item, fallback):
    """A computed profile's own name, else its place among the others."""
    if isinstance(item, ProfileBase) and item.name:
        return None
    if isinstance(item, (str, os.PathLike)):
        return None
    return fallback


def _profile_item(name, item):
    """(name, label, path, text) as the binding takes a profile."""
    if isinstance(item, (str, os.PathLike)):
        path = os.fspath(item)
        shown = name or os.path.basename(path).rsplit(".", 1)[0]
        return (shown, path, path, None), None
    if isinstance(item, ProfileBase):
        shown = name or item.name
        if item.in_memory:
            return (shown, shown, None, item.to_text()), item
        return (shown, item.path, os.fspath(item.path), None), item
    raise TypeError(f"a profile must be a Profile or a path, not {item!r}")


def _sample_item(name, sample):
    """(name, label, values, errors) as the binding takes a sample."""
    if sample is None:
        return None
    if isinstance(sample, (str, os.PathLike)):
        from ._samples import read_sample
        sample = read_sample(sample)
    if isinstance(sample, (SampleBase, ProfileBase)):
        values, errors = sample.values, sample.errors
        if values is None:
            return None
    else:
        values, errors = sample
    values = _column(values, "values")
    errors = None if errors is None else _column(errors, "errors")
    return (name, name, values, errors)


def _own_sample(name, item, profile):
    """The sample a profile carries, or the file beside a profile file."""
    if profile is not None and profile.in_memory:
        return _sample_item(name, profile)
    path = os.fspath(item.path if profile is not None else item)
    for ending in (".prob", ".kde"):
        if path.endswith(ending) and len(path) > len(ending):
            beside = path[:-len(ending)]
            if os.path.isfile(beside):
                return _sample_item(name, beside)
    return None


def unmix(sources: Profiles, sinks: Profiles, *,
          samples: ProfileSamples = None, metric: str = "ks",
          ranges: bool = False, models: bool = False, method: str = "exact",
          trials: int = 10000, keep: float = 1, summary: str = "percentiles",
          step: Optional[float] = None, seed: int = 1,
          bootstrap: int = 0, resample: str = "both", perturb: bool = False,
          subsample: Optional[int] = None) -> Unmixing:
    """The weights of the sources whose mixture best makes each sink, as
    ``pdstats unmix --sources ... -- SINK...``.

    Parameters
    ----------
    sources, sinks : profiles
        Profiles (computed, read, or paths of ``.prob`` files), a list of
        them or a dict of them by name; at least two sources.
    samples : None, False or list, optional
        None for each profile's own (the pairs a computed profile was made
        of, the sample file beside a profile file), False for none, or one
        entry a profile, the sources' first (a path, a Sample, (values,
        errors) or None).
    metric : str, optional
        ``ks`` (default), ``kuiper`` or ``cvm`` of the samples' values;
        ``likeness``, ``similarity``, ``r2`` or ``l2`` of the profiles'
        masses.
    ranges : bool, optional
        The least and greatest weight of each source over every optimum
        (``opt_min``, ``opt_max``).
    models : bool, optional
        Each sink's model, the weighted sums of the sources' rows.
    method : str, optional
        ``exact`` (default), or the peers' ways to compare with it:
        ``montecarlo`` (the best `keep` % of `trials` flat Dirichlet
        weight vectors, summarised by `summary`, ``percentiles`` or
        ``meansd``) and ``grid`` (every vector of multiples of `step`).
    seed : int, optional
        The seed of the draws, one stream a sink (0 to 2**64 - 1).
    bootstrap : int, optional
        Replicates (ks, kuiper, cvm): each weight's 2.5 and 97.5 %
        percentiles in ``lo`` and ``hi``, redrawing the grains of
        `resample` (``sources``, ``sink`` or ``both``), moved by their
        errors with `perturb`, or `subsample` of them without
        replacement.

    Returns
    -------
    Unmixing
        ``weights`` (a row a sink and source), ``fit`` (a row a sink, every
        metric at its weights and the certificate ``gap``), ``models`` by
        sink and ``notes``. No p-value of a sink against its model is
        given: the weights were fitted to that very sink.

    Examples
    --------
    >>> a = pdprofile.profile([1, 2], [0.1, 0.1], 0, 20)
    >>> b = pdprofile.profile([3, 4], [0.1, 0.1], 0, 20)
    >>> s = pdprofile.profile([1, 3, 4], [0.1, 0.1, 0.1], 0, 20)
    >>> pdprofile.unmix({"A": a, "B": b}, {"S": s}).weights.weight.round(6)
    0    0.444444
    1    0.555556
    Name: weight, dtype: float64
    """
    import pandas as pd

    from ._profiles import Profile

    made = [[_profile_item(n or _unnamed(p, f"{role} {i + 1}"), p)
             for i, (n, p) in enumerate(profile_items(group))]
            for group, role in ((sources, "source"), (sinks, "sink"))]
    if not made[1]:
        raise ValueError("no sink profile given")
    given = [item for group in (sources, sinks)
             for _, item in profile_items(group)]
    every = made[0] + made[1]
    if samples is False:
        found = [None] * len(every)
    elif samples is None:
        found = [_own_sample(item[0], given[i], profile)
                 for i, (item, profile) in enumerate(every)]
    else:
        samples = list(samples)
        if len(samples) != len(every):
            raise ValueError(
                f"samples names {len(samples)} samples for {len(every)} "
                "profiles (the sources', then the sinks')")
        found = [_sample_item(item[0], s)
                 for (item, _), s in zip(every, samples)]
    k = len(made[0])
    if isinstance(seed, bool) or not 0 <= int(seed) < 2 ** 64:
        raise ValueError(f"seed needs a whole number from 0 to {2**64 - 1}, "
                         f"not {seed!r}")
    with keyword_errors():
        out = _core.unmix([m for m, _ in made[0]], [m for m, _ in made[1]],
                          found[:k], found[k:], metric, ranges, models,
                          method, int(trials), float(keep), summary,
                          0.0 if step is None else float(step), int(seed),
                          int(bootstrap), resample, bool(perturb),
                          0 if subsample is None else int(subsample))
    fit = pd.DataFrame(out["fit"])
    for column in ("n_sink", "trials", "kept"):
        fit[column] = fit[column].astype("Int64")
    shaped = {}
    for name, rows in zip(fit["sink"], out["models"]):
        shaped[name] = Profile(name, *rows)
    return Unmixing(pd.DataFrame(out["weights"]), fit, shaped,
                    list(out["notes"]))


class Endmembers(NamedTuple):
    """What :func:`endmembers` gives: the table of ``pdstats endmembers``
    (a row a sink and end member), its ``--fit`` table (a row a rank), the
    last rank's end members as arrays of masses (a column of the
    factorisation each, mass 1) and the notes of the conditions unmet.

    >>> table = pdprofile.read_table("ages.xlsx")
    >>> sinks = {n: s.profile(0, 4000) for n, s in table.items()}
    >>> pdprofile.endmembers(sinks, ranks=(1, 6)).ranks
    """

    weights: "pd.DataFrame"
    ranks: "pd.DataFrame"
    members: List["np.ndarray"]
    notes: List[str]


def endmembers(sinks: Profiles, *, rank: Optional[int] = None,
               ranks: Optional[tuple] = None,
               samples: ProfileSamples = None, starts: int = 1,
               seed: int = 1) -> Endmembers:
    """The sinks as non-negative mixtures of end members found from them
    alone, as ``pdstats endmembers SINK... --rank K | --ranks 1:KMAX``.

    Parameters
    ----------
    sinks : profiles
        Profiles (computed, read, or paths), a list or a dict by name.
    rank, ranks : int or (int, int)
        The number of end members, or the first and last of a range.
    samples : None, False or list, optional
        As for :func:`unmix`: to count each sink's grains.
    starts, seed : int, optional
        Starts beyond NNDSVD's, random ones seeded by `seed`.

    Returns
    -------
    Endmembers

    Examples
    --------
    >>> a = pdprofile.profile([1, 2], [0.1, 0.1], 0, 20)
    >>> b = pdprofile.profile([3, 4], [0.1, 0.1], 0, 20)
    >>> s = pdprofile.profile([1, 3, 4], [0.1, 0.1, 0.1], 0, 20)
    >>> pdprofile.endmembers({"A": a, "B": b, "S": s}, rank=2).weights
    """
    import pandas as pd

    if (rank is None) == (ranks is None):
        raise ValueError("endmembers needs rank=K or ranks=(1, KMAX)")
    first, last = (rank, rank) if rank is not None else ranks
    made = [_profile_item(n or _unnamed(p, f"sink {i + 1}"), p)
            for i, (n, p) in enumerate(profile_items(sinks))]
    given = [item for _, item in profile_items(sinks)]
    if samples is False:
        found = [None] * len(made)
    elif samples is None:
        found = [_own_sample(item[0], given[i], profile)
                 for i, (item, profile) in enumerate(made)]
    else:
        found = [_sample_item(item[0], s)
                 for (item, _), s in zip(made, list(samples))]
    with keyword_errors():
        out = _core.endmembers([m for m, _ in made], found, int(first),
                               int(last), int(starts), int(seed))
    weights = pd.DataFrame(out["weights"])
    weights["endmember"] = weights["endmember"].astype("int64")
    table = pd.DataFrame(out["ranks"])
    for column in ("rank", "iterations"):
        table[column] = table[column].astype("int64")
    return Endmembers(weights, table, list(out["members"]),
                      list(out["notes"]))
