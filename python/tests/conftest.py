"""What the package's tests share: the built commands they are held
against, run in a scratch folder, and samples written as files."""

import io
import os
import subprocess
from pathlib import Path

import numpy as np
import pandas as pd
import pytest

TOP = Path(__file__).resolve().parents[2]


def tools_path(name):
    folder = Path(os.environ.get("PDPROFILE_TOOLS", TOP / "build")).resolve()
    path = folder / name
    if not path.is_file():
        pytest.fail(f"{path} is not built: the tests hold the package against "
                    "the commands; build them (cmake -S . -B build && cmake "
                    "--build build) or set PDPROFILE_TOOLS to their folder")
    return str(path)


class Tools:
    """The commands, run in one folder."""

    def __init__(self, folder):
        self.folder = folder

    def pdprofile(self, names, xmin, xmax):
        """Profiles each sample named over the range, as a user would."""
        dialogue = "".join(f"{n}\n{xmin}\n{xmax}\n" for n in names) + "stop\n"
        subprocess.run([tools_path("pdprofile")], input=dialogue.encode(),
                       cwd=self.folder, check=True, stdout=subprocess.DEVNULL)
        return [self.folder / f"{n}.prob" for n in names]

    def run(self, tool, *args):
        """The command's standard output; it must succeed."""
        done = subprocess.run([tools_path(tool), *map(str, args)], cwd=self.folder,
                              capture_output=True, text=True)
        assert done.returncode == 0, done.stderr
        return done.stdout

    def table(self, *args, index=False):
        """pdstats' CSV as a DataFrame, numbers read back exactly."""
        return pd.read_csv(io.StringIO(self.run("pdstats", *args)),
                           keep_default_na=False, na_values=["NaN", ""],
                           float_precision="round_trip",
                           index_col=0 if index else None)


@pytest.fixture
def tools(tmp_path):
    return Tools(tmp_path)


def write_pairs(path, values, errors):
    """A sample file with each number in nine significant digits."""
    with open(path, "w") as f:
        for v, e in zip(values, errors):
            f.write(f"{v:.9g} {e:.9g}\n")


def ages(seed, n, centres, spread=0.02):
    """A detrital-age-like sample: values around a few centres, errors of a
    few percent, as float32."""
    rng = np.random.default_rng(seed)
    values = rng.choice(centres, n) * rng.normal(1, 0.05, n)
    errors = values * rng.uniform(spread / 2, spread, n)
    return values.astype(np.float32), errors.astype(np.float32)


@pytest.fixture
def three_samples(tmp_path):
    """Three samples of the field's kind as files, named S1 to S3."""
    names = []
    for i, centres in enumerate(([300, 1100, 1800], [450, 1100],
                                 [600, 1700, 2700]), start=1):
        name = f"S{i}"
        write_pairs(tmp_path / name, *ages(i, 40 + 10 * i, centres))
        names.append(name)
    return names
