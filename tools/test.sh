#!/usr/bin/env bash
# Runs every test of morva: the R tests (testthat) against a freshly built package, and the C++
# tests of the core (GoogleTest through CTest). Ends with one line "N passed, N failed" that sums
# both layers, and exits non-zero when anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash tools/setup.sh || exit 1

build_dir=${MORVA_BUILD_DIR:-build}
lib="$build_dir/rlib"
counts="$build_dir/counts"
mkdir -p "$counts"
rm -f "$counts"/*

if bash tools/install.sh "$lib" > "$build_dir/install.log" 2>&1; then
  R_LIBS="$lib" Rscript tools/run-r-tests.R "$counts/r"
else
  cat "$build_dir/install.log"
  echo "0 1" > "$counts/r"
fi

cpp_build="$build_dir/cpp"
if cmake -S tests/cpp -B "$cpp_build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$build_dir/cmake.log" 2>&1 &&
  cmake --build "$cpp_build" -j"$(nproc)" >> "$build_dir/cmake.log" 2>&1; then
  (cd "$cpp_build" && ctest --output-on-failure -j"$(nproc)") | tee "$build_dir/ctest.log"
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$build_dir/ctest.log")
  total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
  failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<< "$summary")
  echo "$((total - failed)) $failed" > "$counts/cpp"
else
  cat "$build_dir/cmake.log"
  echo "0 1" > "$counts/cpp"
fi

passed=0
failed=0
for f in "$counts"/r "$counts"/cpp; do
  read -r p q < "$f" || { p=0; q=1; }
  passed=$((passed + p))
  failed=$((failed + q))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
