"""Builds the pdprofile package: its module pdprofile._core by the suite's
own CMake build of the folder above (configured with -DPDPROFILE_PYTHON=ON,
building only the module and the libraries it needs), with the pure-Python
layer beside it; the package's metadata is in pyproject.toml, its version
the CMake project's. Needs no network: pybind11, numpy and pandas come from
Debian's packages (python/ci_setup.sh), so install with

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/pip install -v --no-build-isolation ./python

(-v: pip shows the build's progress, which it otherwise hides.)

The CMake build folder is build-python/ at the top of the tree (or
$PDPROFILE_PYTHON_BUILD); $PDPROFILE_CMAKE_ARGS adds options to it.
"""

import logging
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
        ]
        try:  # the pybind11 the build requires, where CMake is to find it
            import pybind11
            configure.append(f"-Dpybind11_DIR={pybind11.get_cmake_dir()}")
        except ImportError:  # CMake's own search, which says what is missing
            pass
        configure += shlex.split(os.environ.get("PDPROFILE_CMAKE_ARGS", ""))
        jobs = os.cpu_count() or 2
        # pip shows what a build prints with -v: these steps, then CMake's
        # own "[ 42%] Building ..." lines as the compiler goes.
        self.announce("pdprofile: configuring the module's CMake build in "
                      f"{build}", level=logging.INFO)
        subprocess.run(configure, check=True)
        self.announce("pdprofile: compiling the module and the suite's "
                      f"libraries it links, {jobs} jobs at once",
                      level=logging.INFO)
        subprocess.run(["cmake", "--build", str(build), "--target", "_core",
                        "-j", str(jobs)], check=True)
        self.announce("pdprofile: module built", level=logging.INFO)
        built = build / "python" / ("_core" +
                                    sysconfig.get_config_var("EXT_SUFFIX"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


# What the package says of itself is in pyproject.toml; here what it is
# built from (here, not in pyproject.toml's [tool.setuptools], which
# Debian 12's setuptools calls beta and warns of).
setup(
    version=suite_version(),
    packages=["pdprofile"],
    package_data={"pdprofile": ["py.typed", "_core.pyi"]},
    zip_safe=False,
    ext_modules=[Extension("pdprofile._core", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
)
