"""The installed package says the suite's version and licence: the ones
its metadata carries, the module was built with, and pdprofile prints."""

import subprocess
from importlib import metadata

import pdprofile
from conftest import TOP, tools_path


def test_version_and_licence_are_the_suites():
    info = metadata.metadata("pdprofile")
    assert pdprofile.__version__ == metadata.version("pdprofile")
    printed = subprocess.run([tools_path("pdprofile"), "--version"],
                             capture_output=True, text=True, check=True)
    assert printed.stdout == f" pdprofile {pdprofile.__version__}\n"
    assert info["License"] == "GPL-3.0-or-later"
    assert ("License :: OSI Approved :: GNU General Public License v3 or "
            "later (GPLv3+)") in info.get_all("Classifier")
    # The licence's text travels with the package.
    shipped = metadata.distribution("pdprofile").read_text("LICENSE")
    assert shipped == (TOP / "LICENSE").read_text()
