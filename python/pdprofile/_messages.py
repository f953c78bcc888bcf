"""The commands' messages as this package's user reads them: an option of
the command named by the keyword that gives it here."""

import contextlib
import re

from ._errors import Error

# Each option the messages of pdstats and pdplot may name, and its keyword.
_KEYWORDS = {
    "--sample-column": "sample_column",
    "--value-column": "value_column",
    "--error-column": "error_column",
    "--error-percent": "error_percent",
    "--error": "error",
    "--one-sigma": "sigmas=1",
    "--two-sigma": "sigmas=2",
    "--best-age-cutoff": "best_age_cutoff",
    "--age68": "age68",
    "--age68-error": "age68_error",
    "--age76": "age76",
    "--age76-error": "age76_error",
    "--max-discordance": "max_discordance",
    "--max-reverse-discordance": "max_reverse_discordance",
    "--discordance-all": "discordance_all=True",
    "--values-only": "values_only=True",
    "--samples": "samples=[...]",
    "--no-samples": "samples=False",
    "--matrix": "matrix",
    "--min-height": "min_height",
    "--min-gap": "min_gap",
    "--min-prominence": "min_prominence",
    "--methods": "methods",
    "--seed": "seed",
    "--range": "xmin, xmax",
    "--points": "points",
    "--step": "step",
    "--bandwidth": "bandwidth",
    "--adaptive": "adaptive=True",
    "--same-bandwidth": "same_bandwidth=True",
    "--log": "log=True",
    "--botev": "Botev's bandwidth (the default)",
    "--min-pairs": "min_pairs",
    "--metric": "metric",
    "--nonmetric": "nonmetric=True",
    "--title": "title",
    "--xlabel": "xlabel",
    "--ylabel": "ylabel",
    "--label": "labels",
    "--xrange": "xrange",
    "--stack": "stack=True",
    "--rug": "rug=True",
    "--histogram": "histogram",
    "--peaks": "peaks=True",
    "--no-cumulative": "cumulative=False",
    "--width": "width",
    "--height": "height",
    "--dpi": "dpi",
}

# An option, and the placeholder of its value where one follows
# ("--value-column NAME").
_OPTION = re.compile(r"--[a-z][a-z-]*[a-z](?: ([A-Z][A-Z]*)\b)?")


def _keyword(match):
    word = _KEYWORDS.get(match.group(0).split(" ")[0])
    if word is None:
        return match.group(0)
    placeholder = match.group(1)
    if placeholder is None:
        return word
    return f"{word}={placeholder}" if "=" not in word else \
        f"{word} {placeholder}"


def keyword_words(text):
    """`text` with each option of the commands named by its keyword."""
    return _OPTION.sub(_keyword, text)


@contextlib.contextmanager
def keyword_errors(rename=None):
    """Re-raises the suite's failures with their options named as keywords,
    and `rename(text)` applied (temporary file names made the caller's)."""
    try:
        yield
    except Error as failure:
        text = keyword_words(failure.args[0])
        if rename is not None:
            text = rename(text)
        failure.args = (text,) + failure.args[1:]
        raise
