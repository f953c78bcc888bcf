#!/usr/bin/env bash
# What the test of the installed suite needs to render the manual pages
# (man -l, through groff), when it is missing: Debian's man-db, which
# brings groff-base. Without it the test says the pages were not rendered.
set -u
cd "$(dirname "$0")/.."
command -v man >/dev/null 2>&1 || .ci/apt_install "rendering the manual pages" man-db
exit 0
