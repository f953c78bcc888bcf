"""The kinds of argument the package's functions take, named once for
their type hints: profiles, samples and the paths of their files."""

from __future__ import annotations

import os
from typing import (TYPE_CHECKING, Mapping, Optional, Sequence, Tuple,
                    Union)

import numpy.typing as npt

if TYPE_CHECKING:  # for the checker only: nothing here imports them
    from ._kde import Kde
    from ._profiles import Profile
    from ._samples import Sample

#: The path of a file, as text or a path object.
Path = Union[str, "os.PathLike[str]"]

#: A sample in memory: its values and one-sigma errors (None for a
#: values-only sample).
Pairs = Tuple[npt.ArrayLike, Optional[npt.ArrayLike]]

#: One profile: computed, read, a KDE, or the path of a ``.prob`` or
#: ``.kde`` file.
OneProfile = Union["Profile", "Kde", Path]

#: Profiles: one, a list of them, or a dict of them by name.
Profiles = Union[OneProfile, Sequence[OneProfile], Mapping[str, OneProfile]]

#: One sample: a :class:`Sample`, the path of a sample file, or pairs.
OneSample = Union["Sample", Path, Pairs]

#: Samples: one, a list of them, or a dict of them by name (a
#: :class:`Table` is one).
Samples = Union[OneSample, Sequence[OneSample], Mapping[str, OneSample]]

#: The samples beside profiles: None for each profile's own, False for
#: none, or a list with one entry a profile (None where it has none).
ProfileSamples = Union[None, bool, Sequence[Optional[OneSample]]]


def profile_items(profiles):
    """(name given or None, profile or path) for each of `profiles`."""
    if isinstance(profiles, (ProfileBase, str, os.PathLike)):
        return [(None, profiles)]
    if isinstance(profiles, dict):
        return [(str(k), v) for k, v in profiles.items()]
    return [(None, p) for p in profiles]


class ProfileBase:
    """What every profile is (:class:`Profile`, and so :class:`Kde`), for
    the modules that take profiles without importing their class, which
    draws itself through them."""

    __slots__ = ()


class SampleBase:
    """What every :class:`Sample` is, for the modules that take samples
    without importing their class, which makes profiles."""

    __slots__ = ()
