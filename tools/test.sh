#!/usr/bin/env bash
# Runs every test of morva: the R tests (testthat) against a freshly built package, the C++ tests of
# the core (GoogleTest through CTest) and R CMD check of the built package. Ends with one line "N
# passed, N failed" that sums them, and exits non-zero when anything failed. With --quick it runs
# the R tests only.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=false
case "${1:-}" in
  --quick) quick=true ;;
  "") ;;
  *)
    echo "usage: bash tools/test.sh [--quick]" >&2
    exit 2
    ;;
esac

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

# Adds up the "passed failed" files named as arguments, prints the total and exits with its status.
report_total() {
  local passed=0 failed=0 p q f
  for f in "$@"; do
    read -r p q < "$f" || { p=0; q=1; }
    passed=$((passed + p))
    failed=$((failed + q))
  done
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

$quick && report_total "$counts"/r

# Configures, builds and runs one CTest build of tests/cpp in $build_dir/$1 (further arguments go to
# cmake) and writes its "passed failed" to $counts/$1.
run_ctest() {
  local name=$1 build="$build_dir/$1"
  shift
  if cmake -S tests/cpp -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" \
    > "$build_dir/cmake-$name.log" 2>&1 &&
    cmake --build "$build" -j"$(nproc)" >> "$build_dir/cmake-$name.log" 2>&1; then
    (cd "$build" && ctest --output-on-failure -j"$(nproc)") | tee "$build_dir/ctest-$name.log"
    summary=$(grep -E 'tests passed, [0-9]+ tests failed out of' "$build_dir/ctest-$name.log")
    total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<< "$summary")
    failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<< "$summary")
    echo "$((total - failed)) $failed" > "$counts/$name"
  else
    cat "$build_dir/cmake-$name.log"
    echo "0 1" > "$counts/$name"
  fi
}

run_ctest cpp
# The same tests again under AddressSanitizer and UndefinedBehaviorSanitizer, built by clang, with
# the libFuzzer targets of tests/fuzz: each fuzzes for a few seconds and counts as one test.
run_ctest cpp-sanitize -DCMAKE_CXX_COMPILER=clang++ -DMORVA_SANITIZE=ON -DMORVA_FUZZ=ON \
  -DMORVA_FUZZ_SECONDS=5

# R CMD check of a tarball built from the same copy, vignette included, counted as one test that
# passes when the check ends without ERROR and WARNING. The tests ran above, so the check skips
# them.
check_dir="$build_dir/check"
rm -rf "$check_dir"
mkdir -p "$check_dir"
pkg_dir=$(cd "$build_dir/pkg" 2> /dev/null && pwd)
if [ -n "$pkg_dir" ] && (cd "$check_dir" && MAKEFLAGS="-j$(nproc)" R CMD build --no-manual "$pkg_dir") \
  > "$build_dir/check-build.log" 2>&1; then
  (cd "$check_dir" && MAKEFLAGS="-j$(nproc)" _R_CHECK_FORCE_SUGGESTS_=false \
    R CMD check --no-manual --no-tests morva_*.tar.gz) \
    > "$build_dir/check.log" 2>&1
  status=$(grep -E '^Status: ' "$check_dir/morva.Rcheck/00check.log" || echo "Status: ERROR")
  echo "R CMD check: ${status#Status: }"
  if grep -qE 'ERROR|WARNING' <<< "$status"; then
    grep -E -A12 '\.\.\. (ERROR|WARNING)$' "$build_dir/check.log"
    echo "0 1" > "$counts/check"
  else
    echo "1 0" > "$counts/check"
  fi
else
  cat "$build_dir/check-build.log"
  echo "0 1" > "$counts/check"
fi

report_total "$counts"/r "$counts"/cpp "$counts"/cpp-sanitize "$counts"/check
