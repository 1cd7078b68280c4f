#!/bin/sh
# Builds the libFuzzer programs (clang, AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# each target for SECONDS (default 600) on a working corpus under build/fuzz-corpus, starting
# from the seeds in the repository. Usage: tools/fuzz.sh [SECONDS] [TARGET...]
# A crash stops the run with the target's report and leaves the input in build/fuzz-findings.
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
[ $# -gt 0 ] && shift
build=${FUZZ_BUILD:-build/fuzz}
cmake -S . -B $build -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVILO_BUILD_FUZZ=ON -DTAVILO_BUILD_TESTS=OFF \
  -DTAVILO_BUILD_BENCH=OFF >/dev/null
targets=${*:-$(cd fuzz && for d in */; do [ -d "$d/seeds" ] && echo "${d%/}"; done)}
for t in $targets; do cmake --build $build --target "fuzz_$t" >/dev/null; done
mkdir -p build/fuzz-findings
for t in $targets; do
  corpus=build/fuzz-corpus/$t
  mkdir -p "$corpus"
  dict=$(ls fuzz/"$t"/*.dict 2>/dev/null | head -n 1 || true)
  echo "== $t: $seconds s"
  $build/fuzz/fuzz_"$t" ${dict:+-dict="$dict"} -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz-findings/"$t"- -timeout=10 -rss_limit_mb=2560 \
    "$corpus" fuzz/"$t"/seeds 2>&1 | grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units|stat::peak_rss|==[0-9]+==ERROR|SUMMARY|Done)|cov:' | tail -n 4
done
