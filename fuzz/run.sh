#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while over a scratch copy of the corpus.
#   fuzz/run.sh [seconds per target]      (default 30; CI uses the default)
# New findings are left in build/fuzz/findings; add the interesting ones to fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/findings
for target in tokenizer session; do
    work=$top/build/fuzz/corpus-$target
    rm -rf "$work" && mkdir -p "$work" && cp fuzz/corpus/$target/* "$work"/
    log=build/fuzz/$target.log
    echo "fuzzing $target for ${seconds}s"
    if ! build/fuzz/fuzz/velt_fuzz_$target -max_total_time="$seconds" -timeout=10 -max_len=4096 \
        -dict="$top/fuzz/velt.dict" -artifact_prefix="$top/build/fuzz/findings/" -print_final_stats=1 \
        "$work" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzzing $target: a fault was found (see build/fuzz/findings)"
        exit 1
    fi
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log"
done
echo "fuzzing: no fault found"
