"""The package's exceptions: the suite's failures, with the messages the
commands print."""

import errno


class Error(Exception):
    """A failure of the suite's code: a file that cannot be read or written,
    a table whose layout cannot be told, profiles on different grids.

    The message is the one the command line tools print after their name.

    Examples
    --------
    >>> try:
    ...     pdprofile.compare(["a.prob", "b.prob"])
    ... except pdprofile.Error as failure:
    ...     print(failure)
    """


class SampleError(Error, ValueError):
    """A sample file that pdprofile cannot read to its end.

    ``str(e)`` is ``"FILE:LINE: finding"`` (or ``"cannot read FILE:
    finding"`` when it could not be opened); ``file``, ``line`` (0 when the
    file could not be opened) and ``finding`` (the report's text, e.g.
    ``"Illegal character in numeric input"``) hold the parts.

    Examples
    --------
    >>> try:
    ...     pdprofile.read_sample("ages.csv")
    ... except pdprofile.SampleError as failure:
    ...     print(failure.file, failure.line, failure.finding)
    """

    def __init__(self, message, file, line, finding):
        super().__init__(message)
        self.file = file
        self.line = line
        self.finding = finding


class SampleNotFoundError(SampleError, FileNotFoundError):
    """A sample file that is not there (also a ``FileNotFoundError``).

    Examples
    --------
    >>> try:
    ...     pdprofile.read_sample("no-such-sample")
    ... except FileNotFoundError as failure:
    ...     print(failure.filename)
    """

    def __init__(self, message, file, line, finding):
        super().__init__(message, file, line, finding)
        self.errno = errno.ENOENT
        self.strerror = finding
        self.filename = file

    def __str__(self):
        return self.args[0]
