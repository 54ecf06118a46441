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

# R's make does not follow header dependencies, nor a change of the transform engine (MORVA_FFT,
# src/Makevars): after either, rebuild everything.
stamp="$build_dir/.headers-stamp"
engine_stamp="$build_dir/.fft-engine"
engine=${MORVA_FFT:-fftw}
if [ ! -f "$stamp" ] || [ -n "$(find "$pkg/src" -name '*.h' -newer "$stamp" -print -quit)" ] ||
  [ "$(cat "$engine_stamp" 2> /dev/null)" != "$engine" ]; then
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
echo "$engine" > "$engine_stamp"
