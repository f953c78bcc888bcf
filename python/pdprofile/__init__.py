"""pdprofile in Python: the suite's exact profile engine and every analysis
of pdstats and pdplot, on numpy arrays and pandas DataFrames.

Built on the very code of the commands: a profile computed here is bit for
bit the profile pdprofile writes, a sample read here is the floats it
reads, and the tables of compare, peaks, mds, kde and mda are the numbers
pdstats prints.

>>> import pdprofile
>>> values, errors = pdprofile.read_sample("run1")
>>> x, density, cumulative = pdprofile.profile(values, errors, 0, 20)
>>> table = pdprofile.read_table("ages.xlsx")
>>> profiles = {name: s.profile(0, 4000) for name, s in table.items()}
>>> pdprofile.compare(profiles)
>>> pdprofile.plot(profiles, xlabel="Age (Ma)")
"""

from . import _core
from ._errors import Error, SampleError, SampleNotFoundError
from ._kde import Kde, KdeSet, kde
from ._plot import Picture, plot, plot_map, plot_mda, plot_shepard
from ._profiles import Profile, profile, read_profile, write_profile
from ._samples import (Sample, SampleCheck, Table, TableNote, check, pool,
                       read_sample, read_table, write_sample)
from ._stats import (MdaNote, TestResult, compare, kuiper, ks, mda, mds,
                     peaks)
from ._stats import SampleNote
from ._unmix import Endmembers, Unmixing, endmembers, unmix

__version__: str = _core.version

__all__ = [
    "Error", "SampleError", "SampleNotFoundError", "Kde", "KdeSet", "kde",
    "Picture", "plot", "plot_map", "plot_mda", "plot_shepard", "Profile",
    "profile", "read_profile", "write_profile", "Sample", "Table",
    "TableNote", "read_sample", "read_table", "write_sample", "pool",
    "check", "SampleCheck", "TestResult",
    "compare", "kuiper", "ks", "mda", "mds", "peaks", "MdaNote",
    "SampleNote",
    "Unmixing", "unmix", "Endmembers", "endmembers",
]
