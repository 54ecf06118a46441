#!/usr/bin/env bash
# Sets up what is missing, builds and installs morva into R's library, and runs a short analysis of
# data sets that R ships (tools/main.R), printing its results.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
mkdir -p "${MORVA_BUILD_DIR:-build}"
bash tools/install.sh > "${MORVA_BUILD_DIR:-build}/install-main.log" 2>&1 ||
  { cat "${MORVA_BUILD_DIR:-build}/install-main.log"; exit 1; }
Rscript tools/main.R
