#!/usr/bin/env bash
# Sets up what is missing, builds morva's source package with its vignette, installs it into R's
# library, and runs a short analysis of data sets that R ships (tools/main.R), printing its results.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
build_dir=${MORVA_BUILD_DIR:-build}
mkdir -p "$build_dir"
bash tools/install.sh > "$build_dir/install-main.log" 2>&1 ||
  { cat "$build_dir/install-main.log"; exit 1; }

# Users install morva from a built source package, which carries the vignette that R CMD build
# made; installing from the source tree leaves vignette("morva") without it. So the package is
# built from install.sh's copy (whose compiled objects serve the build's own installation, the one
# the vignette runs on) and installed from the tarball, which compiles afresh.
dist="$build_dir/dist"
rm -rf "$dist"
mkdir -p "$dist"
pkg_dir=$(cd "$build_dir/pkg" && pwd)
(cd "$dist" && MAKEFLAGS="-j$(nproc)" R CMD build --no-manual "$pkg_dir") \
  > "$build_dir/build-dist.log" 2>&1 || { cat "$build_dir/build-dist.log"; exit 1; }
MAKEFLAGS="-j$(nproc)" R CMD INSTALL --no-multiarch "$dist"/morva_*.tar.gz \
  > "$build_dir/install-dist.log" 2>&1 || { cat "$build_dir/install-dist.log"; exit 1; }
Rscript tools/main.R
