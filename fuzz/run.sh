#!/usr/bin/env bash
# Builds the fuzz targets and runs each for a while over a scratch copy of the corpus.
#   fuzz/run.sh [SECONDS [LIBFUZZER_OPTIONS...]]   (SECONDS per target, default 30; CI uses that)
# e.g. fuzz/run.sh 600 -jobs=4. The targets run in build/fuzz, where their logs go; new findings
# are left in build/fuzz/findings (add the interesting ones to fuzz/corpus). The fuzzers' scratch
# folders go to build/fuzz/tmp, and the run fails when one is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
seconds=${1:-30}
[[ $# -gt 0 ]] && shift
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
cd build/fuzz
mkdir -p findings
rm -rf tmp && mkdir tmp
export TMPDIR=$PWD/tmp
for target in tokenizer session cli touchstone; do
    work=corpus-$target
    rm -rf "$work" && mkdir -p "$work" && cp "$top/fuzz/corpus/$target"/* "$work"/
    log=$target.log
    dict=$top/fuzz/$target.dict
    [[ -f $dict ]] || dict=$top/fuzz/velt.dict
    echo "fuzzing $target for ${seconds}s"
    if ! fuzz/velt_fuzz_$target -max_total_time="$seconds" -timeout=10 -max_len=4096 \
        -dict="$dict" -artifact_prefix="$PWD/findings/" -print_final_stats=1 \
        "$@" "$work" >"$log" 2>&1; then
        tail -n 40 "$log"
        echo "fuzzing $target: a fault was found (see build/fuzz/findings)"
        exit 1
    fi
    grep -hE '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" fuzz-*.log 2>/dev/null || true
    left=$(find tmp -mindepth 1 -maxdepth 1 | wc -l)
    if [[ $left -ne 0 ]]; then
        echo "fuzzing $target: $left scratch folder(s) left behind in build/fuzz/tmp"
        exit 1
    fi
    rm -f fuzz-*.log
done
rmdir tmp
echo "fuzzing: no fault found"
