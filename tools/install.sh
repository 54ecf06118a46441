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
  --exclude '/tests/cpp/' --exclude '/src/Makevars' ./ "$pkg/"

# ./configure chooses the transform engine (MORVA_FFT, or whether FFTW is found) and writes
# src/Makevars; R CMD INSTALL runs it again, to the same effect.
(cd "$pkg" && ./configure)

# R's make does not follow header dependencies, nor a change of src/Makevars (the engine): after
# either, rebuild everything.
stamp="$build_dir/.headers-stamp"
makevars_stamp="$build_dir/.makevars"
if [ ! -f "$stamp" ] || [ -n "$(find "$pkg/src" -name '*.h' -newer "$stamp" -print -quit)" ] ||
  ! cmp -s "$pkg/src/Makevars" "$makevars_stamp"; then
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
cp "$pkg/src/Makevars" "$makevars_stamp"
