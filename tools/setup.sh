#!/usr/bin/env bash
# Installs, from Debian's archive, whatever this machine still lacks to build, test and run morva.
set -euo pipefail

packages=(
  r-base-dev r-cran-rcpp r-cran-rcpparmadillo r-cran-testthat r-cran-roxygen2 r-cran-bench
  libfftw3-dev g++ make cmake googletest libgtest-dev libbenchmark-dev rsync
  clang libclang-rt-14-dev pkg-config
  r-cran-future r-cran-future.apply r-cran-progressr
  r-cran-knitr r-cran-rmarkdown pandoc r-cran-ggplot2 r-cran-tseries r-cran-vdiffr
  r-cran-zoo r-cran-xts
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "setup: installing ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >&2
