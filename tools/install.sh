#!/usr/bin/env bash
# Builds and installs the package from this checkout. With a library folder as argument it installs
# there; otherwise into R's default library. The build happens in a copy under $MORVA_BUILD_DIR
# (default build/) so that the checkout stays clean and repeated builds only recompile what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${MORVA_BUILD_DIR:-build}
pkg="$build_dir/pkg"
mkdir -p "$pkg"
rsync -a --delete --exclude '*.o' --exclude '*.so' --exclude '/build/' --exclude '/.git/' \
  --exclude '/tests/cpp/' ./ "$pkg/"

# R's make does not follow header dependencies: after a header change, rebuild everything.
stamp="$build_dir/.headers-stamp"
if [ ! -f "$stamp" ] || [ -n "$(find "$pkg/src" -name '*.h' -newer "$stamp" -print -quit)" ]; then
  find "$pkg/src" -name '*.o' -delete
  find "$pkg/src" -name '*.so' -delete
fi

lib_args=()
if [ $# -ge 1 ]; then
  mkdir -p "$1"
  lib_args=(-l "$1")
fi
MAKEFLAGS="-j$(nproc)" R CMD INSTALL --no-multiarch "${lib_args[@]}" "$pkg"
touch "$stamp"
