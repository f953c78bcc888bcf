"""Builds the pdprofile package: its module pdprofile._core by the suite's
own CMake build of the folder above (configured with -DPDPROFILE_PYTHON=ON,
building only the module and the libraries it needs), with the pure-Python
layer beside it. Needs no network: pybind11, numpy and pandas come from
Debian's packages (python/ci_setup.sh), so install with

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install --no-build-isolation ./python

The CMake build folder is build-python/ at the top of the tree (or
$PDPROFILE_PYTHON_BUILD); $PDPROFILE_CMAKE_ARGS adds options to it.
"""

import os
import re
import shlex
import shutil
import subprocess
import sys
import sysconfig
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
TOP = HERE.parent


def suite_version():
    """The suite's one version, the project VERSION of its CMake build."""
    text = (TOP / "CMakeLists.txt").read_text()
    return re.search(r"project\(pdprofile VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """The module built by CMake and put where setuptools packs it."""

    def build_extension(self, ext):
        if not (TOP / "engine" / "profile_engine.h").is_file():
            sys.exit("pdprofile's Python package builds inside the suite's "
                     f"source tree, and {TOP} is not it")
        build = Path(os.environ.get("PDPROFILE_PYTHON_BUILD",
                                    TOP / "build-python"))
        configure = [
            "cmake", "-S", str(TOP), "-B", str(build),
            "-DCMAKE_BUILD_TYPE=Release", "-DPDPROFILE_PYTHON=ON",
            f"-DPYTHON_EXECUTABLE={sys.executable}",
        ] + shlex.split(os.environ.get("PDPROFILE_CMAKE_ARGS", ""))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_core",
                        "-j", str(os.cpu_count() or 2)], check=True)
        built = build / "python" / ("_core" +
                                    sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(
    name="pdprofile",
    version=suite_version(),
    description="Exact probability density profiles of value-error samples, "
                "with pdstats' analyses and pdplot's pictures",
    author="The pdprofile developers",
    # The suite's licence (LICENSE at the top of the sources, which
    # python/LICENSE links to, so that its text goes into the package's
    # metadata): the module links pdstats' core, and with it FFTW3, which is
    # GPL-2.0-or-later.
    license="GPL-3.0-or-later",
    classifiers=[
        "License :: OSI Approved :: "
        "GNU General Public License v3 or later (GPLv3+)",
        "Programming Language :: Python :: 3",
        "Programming Language :: C++",
        "Topic :: Scientific/Engineering",
    ],
    packages=["pdprofile"],
    ext_modules=[Extension("pdprofile._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    python_requires=">=3.9",
    install_requires=["numpy", "pandas"],
    extras_require={"excel": ["openpyxl"]},
    zip_safe=False,
)
