#!/usr/bin/env bash
# Builds the libFuzzer targets (tests/fuzz, clang with address and
# undefined-behaviour sanitizers) in build-fuzz/ and runs each for a bounded
# time, starting from its seed corpus in tests/fuzz/corpus/<target>/.
#
#   tools/fuzz.sh [seconds-per-target] [target...]
#
# New inputs collect in build-fuzz/corpus/<target>/ (kept between runs, so a
# longer run goes on where the last stopped); a crashing input is saved as
# build-fuzz/findings/<target>-crash-* and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
build=build-fuzz
bash tools/install-deps.sh fuzz
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DSTMTLINK_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  "${launcher[@]}" >/dev/null
cmake --build "$build" -j2
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(command_line profile support_inf settings paths notes script xml_writer company_name
    records)
fi
mkdir -p "$build/findings"
failed=0
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  log="$build/findings/$t.log"
  if "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$t-" "$build/corpus/$t" "tests/fuzz/corpus/$t" \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$t: ${runs:-?} inputs in ${seconds}s, no finding"
  else
    echo "fuzz_$t: FINDING, see $log and $build/findings/$t-*" >&2
    grep -m3 -E 'ERROR|SUMMARY|runtime error' "$log" >&2 || true
    failed=1
  fi
done
exit $failed
