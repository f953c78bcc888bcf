"""Profiles handed to pdstats' verbs and pdplot as they read them: as
files. A profile in memory is written to a scratch folder exactly as
pdprofile writes it, its sample beside it exactly as pdprofile reads it,
under a name no file of the caller's has; what comes back (tables,
legends, messages) names it as the caller did."""

import os
import secrets
import tempfile

from . import _core
from ._arrays import _column
from ._messages import keyword_errors
from ._types import ProfileBase, SampleBase
from ._types import profile_items as _items


class Staged:
    """The files of `profiles` (a profile, a path, a list of them, or a
    dict of them by name) and of their `samples`: None for each profile's
    own (the pairs a computed profile was made of, the sample file beside a
    profile file), False for none, or a list with one entry a profile: a
    path, a Sample or (values, errors), or None."""

    def __init__(self, profiles, samples=None):
        self._scratch = tempfile.TemporaryDirectory(prefix="pdprofile-")
        self._dir = self._scratch.name
        tag = secrets.token_hex(4)
        self.files = []
        self.labels = []  # (path given to the verb, the caller's name)
        self._names = []  # (text to replace, replacement), longest first
        self.no_samples = samples is False
        own = samples is None
        items = _items(profiles)
        if not items:
            raise ValueError("no profile given")
        for i, (name, item) in enumerate(items):
            if hasattr(item, "_stage"):
                # A KDE: its file and record as the command writes them.
                token = f"pdprofile-{tag}-{i + 1}"
                path = item._stage(self._dir, token, own)
                shown = name or item.name or f"profile {i + 1}"
                self.files.append(path)
                self.labels.append((path, shown))
                self._names += [(path, shown),
                                (path[:-4], f"the sample of {shown}"),
                                (token, shown)]
                continue
            if isinstance(item, ProfileBase) and not item.in_memory:
                item = item.path
            if isinstance(item, ProfileBase):
                token = f"pdprofile-{tag}-{i + 1}"
                path = os.path.join(self._dir, token + ".prob")
                _core.write_profile(path, item._rows)
                if own:
                    _core.write_sample(path[:-5], _column(item._values, "v"),
                                       _column(item._errors, "e"))
                shown = name or item.name or f"profile {i + 1}"
            elif isinstance(item, (str, os.PathLike)):
                original = os.fspath(item)
                if name is None:
                    self.files.append(original)
                    continue
                # Named by the caller: a link under a name of ours, and the
                # sample beside it linked beside ours.
                token = f"pdprofile-{tag}-{i + 1}"
                path = os.path.join(self._dir, token + ".prob")
                os.symlink(os.path.abspath(original), path)
                beside = _core.sample_file_beside(original)
                if own and beside:
                    os.symlink(os.path.abspath(beside), path[:-5])
                shown = name
            else:
                raise TypeError(
                    "a profile is a pdprofile.Profile or the path of a "
                    f"profile file, not {type(item).__name__}")
            self.files.append(path)
            self.labels.append((path, shown))
            self._names += [(path, shown), (path[:-5], f"the sample of {shown}"),
                            (token, shown)]
        self.samples = None
        if isinstance(samples, (list, tuple)):
            self.samples = [self._sample_file(i, s)
                            for i, s in enumerate(samples)]
        elif samples is not None and samples is not False:
            raise TypeError("samples is None (each profile's own), False "
                            "(none) or a list, one entry a profile")

    def _sample_file(self, i, sample):
        if sample is None:
            return ""
        if isinstance(sample, (str, os.PathLike)):
            return os.fspath(sample)
        values, errors = sample
        path = os.path.join(self._dir, f"sample-{i + 1}")
        # A values-only sample is written as one, for the verb to refuse.
        _core.write_sample(path, _column(values, "values"),
                           None if errors is None
                           else _column(errors, "errors"))
        self._names.append((path, f"sample {i + 1}"))
        return path

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self._scratch.cleanup()

    def rename(self, text):
        """`text` with our scratch names made the caller's."""
        # Longest first: "...-1" is the start of "...-12.prob".
        for ours, theirs in sorted(self._names, key=lambda n: -len(n[0])):
            text = text.replace(ours, theirs)
        return text

    def errors(self):
        """The context that re-raises a failure in the caller's words."""
        return keyword_errors(self.rename)

    def rename_frame(self, frame, columns=(), index=False):
        """The frame with scratch names made the caller's in `columns`, and
        in the index and column labels when `index`."""
        mapping = {token: shown for token, shown in self._names
                   if token.startswith("pdprofile-")}
        for column in columns:
            if column in frame:
                frame[column] = frame[column].replace(mapping)
        if index:
            frame = frame.rename(index=mapping, columns=mapping)
        return frame


class StagedSamples(Staged):
    """The files of `samples`, for the verbs that read samples (mda, kde):
    a path or a Sample alone, a list of them and of (values, errors), or a
    dict of them by name. A path named by the caller is linked under a
    name of ours; pairs in memory are written as pdprofile reads them."""

    def __init__(self, samples):  # pylint: disable=super-init-not-called
        self._scratch = tempfile.TemporaryDirectory(prefix="pdprofile-")
        self._dir = self._scratch.name
        tag = secrets.token_hex(4)
        self.files = []
        self._names = []
        if isinstance(samples, (str, os.PathLike, SampleBase)):
            items = [(None, samples)]
        elif isinstance(samples, dict):
            items = [(str(k), v) for k, v in samples.items()]
        else:
            items = [(None, s) for s in samples]
        if not items:
            raise ValueError("no sample given")
        for i, (name, item) in enumerate(items):
            token = f"pdprofile-{tag}-{i + 1}"
            path = os.path.join(self._dir, token)
            if isinstance(item, (str, os.PathLike)):
                if name is None:
                    self.files.append(os.fspath(item))
                    continue
                os.symlink(os.path.abspath(os.fspath(item)), path)
            else:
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
                _core.write_sample(
                    path, _column(values, "values"),
                    None if errors is None else _column(errors, "errors"),
                    labels)
            shown = name or f"sample {i + 1}"
            self.files.append(path)
            self._names += [(path, shown), (token, shown)]
