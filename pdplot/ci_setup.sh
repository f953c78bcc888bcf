#!/usr/bin/env bash
# Installs what pdplot's optional parts and tests need when it is missing:
# librsvg and cairo for PNG and PDF pictures (without them pdplot builds for
# SVG only), poppler's pdftoppm to read a PDF back, Debian's chromium for the
# browser test, and a font for the labels on a machine that has none.
# Failure is tolerated: the tests that need a missing part say they skipped.
set -u
cd "$(dirname "$0")/.."

need=()
pkg-config --exists librsvg-2.0 2>/dev/null || need+=(librsvg2-dev)
pkg-config --exists cairo 2>/dev/null || need+=(libcairo2-dev)
command -v pdftoppm >/dev/null 2>&1 || need+=(poppler-utils)
command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
command -v chromium >/dev/null 2>&1 || need+=(chromium)
if ! command -v fc-list >/dev/null 2>&1 || [ -z "$(fc-list 2>/dev/null | head -n 1)" ]; then
  need+=(fonts-dejavu-core)
fi
[ ${#need[@]} -eq 0 ] || .ci/apt_install "pdplot's PNG, PDF and picture tests" "${need[@]}"
exit 0
