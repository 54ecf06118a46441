#!/usr/bin/env bash
# Applies .clang-format to every C++ file we write (the generated RcppExports.cpp stays as Rcpp
# writes it).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h' |
  grep -v '^src/RcppExports.cpp$' | xargs -r clang-format -i
