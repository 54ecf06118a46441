#!/usr/bin/env bash
# Builds "morvaref": the straightforward composition that the speed work is measured against, as a
# package of its own so that both load into one R process. Its sources are the tree as it stood
# when the analyses were first complete (every xi on freshly copied and sorted segments, one
# surrogate at a time through Armadillo's built-in transforms), with the index sort of the first
# version (std::stable_sort). Installs into the library given as argument.
set -euo pipefail
cd "$(dirname "$0")/.."

lib=${1:?usage: build-reference.sh LIBRARY}
analyses_complete=a03e9f0
first_index_sort=68587bc

ref=$(mktemp -d)
trap 'rm -rf "$ref"' EXIT
git archive "$analyses_complete" DESCRIPTION NAMESPACE R src | tar -x -C "$ref"
git show "$first_index_sort:src/core/stable_order.cpp" > "$ref/src/core/stable_order.cpp"

sed -i 's/^Package: morva$/Package: morvaref/' "$ref/DESCRIPTION"
sed -i 's/useDynLib(morva,/useDynLib(morvaref,/' "$ref/NAMESPACE"
sed -i 's/@useDynLib morva,/@useDynLib morvaref,/' "$ref/R/morva-package.R"
rm -f "$ref/src/RcppExports.cpp" "$ref/R/RcppExports.R"
Rscript -e "Rcpp::compileAttributes('$ref')" > /dev/null

mkdir -p "$lib"
MAKEFLAGS="-j$(nproc)" R CMD INSTALL --no-multiarch --no-test-load -l "$lib" "$ref"
