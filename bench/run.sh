#!/usr/bin/env bash
# Whole-process benchmarks of Velt against the cheapest programs doing the same work, then the
# micro benchmarks.
#
#   bench/run.sh [BUILD_DIR [MICRO_BENCH_ARGS...]]
#
# BUILD_DIR defaults to build/default of this source tree (cmake --preset default && cmake --build
# --preset default). Further arguments go to velt_micro_bench (e.g. --benchmark_filter=report).
# VELT_BENCH_BATCH_RUNS (default 5) and VELT_BENCH_STARTUP_RUNS (default 200) set the number of
# timed runs of each program. Velt and its yardstick run in alternating rounds, so that a change
# in the machine's load falls on both. The targets are printed beside the figures; nothing here
# fails on a time. The script does stop when a yardstick no longer writes exactly the bytes Velt
# writes, because its figures would then compare different work.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/default}
[[ $# -gt 0 ]] && shift
if [[ ! -d $build ]]; then
    echo "run.sh: no build directory $build; build first:" >&2
    echo "  cmake --preset default && cmake --build --preset default" >&2
    exit 1
fi
build=$(cd "$build" && pwd)

velt=$build/velt
floor=$build/bench/velt_floor
startup_floor=$build/bench/velt_startup_floor
proc_stat=$build/bench/velt_proc_stat
micro=$build/bench/velt_micro_bench
tolerance=$build/bench/velt_tolerance_bench
for b in "$velt" "$floor" "$startup_floor" "$proc_stat" "$micro" "$tolerance"; do
    if [[ ! -x $b ]]; then
        echo "run.sh: $b is missing; build with VELT_BENCH=ON (the default)" >&2
        exit 1
    fi
done

batch_runs=${VELT_BENCH_BATCH_RUNS:-5}
startup_runs=${VELT_BENCH_STARTUP_RUNS:-200}
designs=100000

work=$(mktemp -d "${TMPDIR:-/tmp}/velt-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The programs run in the scratch directory, so that nothing they might write lands elsewhere.
cd "$work"

# The batch script: varied designs from a fixed-seed Park-Miller generator (exact in awk's double
# arithmetic, so every awk makes the same script), a reset after every 10 designs so that the
# store never fills, and bye at the end.
script=$work/script.txt
awk -v designs="$designs" 'BEGIN {
    s = 12345
    for (i = 1; i <= designs; i++) {
        s = (s * 16807) % 2147483647; z1 = 1 + (s % 99990) / 100
        s = (s * 16807) % 2147483647; z2 = 1 + (s % 99990) / 100
        s = (s * 16807) % 2147483647; level = 0.5 + (s % 1200) / 20
        printf "design [%s][%s][%s]\n", z1, z2, level
        if (i % 10 == 0) print "reset"
    }
    print "bye"
}' >"$script"
bye=$work/bye.txt
printf 'bye\n' >"$bye"

# same_bytes STDIN_MODE INPUT PROGRAM YARDSTICK: runs both once and stops the script when their
# standard output or standard error differ, or one of them fails.
same_bytes() {
    "$proc_stat" -n 1 -w 0 "$1" "$2" -o "$work/a.out" -e "$work/a.err" -- "$3" >/dev/null
    "$proc_stat" -n 1 -w 0 "$1" "$2" -o "$work/b.out" -e "$work/b.err" -- "$4" >/dev/null
    if ! cmp -s "$work/a.out" "$work/b.out" || ! cmp -s "$work/a.err" "$work/b.err"; then
        echo "run.sh: $(basename "$4") no longer writes what $(basename "$3") writes;" \
            "bring it up to date before comparing times" >&2
        exit 1
    fi
}
same_bytes -i "$script" "$velt" "$floor"
out_bytes=$(wc -c <"$work/a.out")
same_bytes -p "$bye" "$velt" "$startup_floor"
rm -f "$work"/[ab].out "$work"/[ab].err

# alternate ROUNDS PER_ROUND STDIN_MODE INPUT PROGRAM_A PROGRAM_B: one warm-up run of each, then
# ROUNDS rounds of PER_ROUND timed runs of A and then of B. The lines "WALL_NS MAX_RSS_KIB" of the
# runs go to $work/a.runs and $work/b.runs.
alternate() {
    local rounds=$1 per_round=$2 mode=$3 input=$4 a=$5 b=$6 r
    "$proc_stat" -n 1 -w 0 "$mode" "$input" -- "$a" >/dev/null
    "$proc_stat" -n 1 -w 0 "$mode" "$input" -- "$b" >/dev/null
    : >"$work/a.runs"
    : >"$work/b.runs"
    for ((r = 0; r < rounds; r++)); do
        "$proc_stat" -n "$per_round" -w 0 "$mode" "$input" -- "$a" >>"$work/a.runs"
        "$proc_stat" -n "$per_round" -w 0 "$mode" "$input" -- "$b" >>"$work/b.runs"
    done
}

# summary FILE: "MIN_NS MEDIAN_NS MAX_RSS_KIB RUNS" of the runs in FILE.
summary() {
    sort -n "$1" | awk '
        { wall[NR] = $1; if ($2 > rss) rss = $2 }
        END {
            median = NR % 2 ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
            printf "%.0f %.0f %.0f %d\n", wall[1], median, rss, NR
        }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'
}
ms() {
    awk -v ns="$1" 'BEGIN { printf "%.3f ms", ns / 1e6 }'
}
mib() {
    awk -v kib="$1" 'BEGIN { printf "%.2f MiB (%.0f KiB)", kib / 1024, kib }'
}
row() {
    printf '  %-20s min %12s   median %12s\n' "$1" "$(ms "$2")" "$(ms "$3")"
}

echo "Velt benchmarks, build $build"
echo

alternate "$batch_runs" 1 -i "$script" "$velt" "$floor"
read -r velt_min velt_med velt_rss n <<<"$(summary "$work/a.runs")"
read -r floor_min floor_med floor_rss _ <<<"$(summary "$work/b.runs")"
printf 'Batch run: PROGRAM < script > /dev/null, %d designs (%d lines, %d bytes in,' \
    "$designs" "$(wc -l <"$script")" "$(wc -c <"$script")"
printf ' %d bytes out), %d runs each\n' "$out_bytes" "$n"
row velt "$velt_min" "$velt_med"
row velt_floor "$floor_min" "$floor_med"
echo "  ratio velt/floor: median $(ratio "$velt_med" "$floor_med")," \
    "min $(ratio "$velt_min" "$floor_min")   (target <= 1.25)"
echo

per_round=$(((startup_runs + 9) / 10))
alternate 10 "$per_round" -p "$bye" "$velt" "$startup_floor"
read -r svelt_min svelt_med svelt_rss n <<<"$(summary "$work/a.runs")"
read -r sfloor_min sfloor_med sfloor_rss _ <<<"$(summary "$work/b.runs")"
printf "Start-up: printf 'bye\\\\n' | PROGRAM > /dev/null, %d runs each\n" "$n"
row velt "$svelt_min" "$svelt_med"
row velt_startup_floor "$sfloor_min" "$sfloor_med"
echo "  ratio velt/startup floor: median $(ratio "$svelt_med" "$sfloor_med")," \
    "min $(ratio "$svelt_min" "$sfloor_min")   (target <= 1.5)"
echo

echo "Peak resident memory (ru_maxrss, largest over the runs)"
printf '  %-20s %s   (target <= 4 MiB)\n' "velt, batch" "$(mib "$velt_rss")"
printf '  %-20s %s\n' "velt_floor, batch" "$(mib "$floor_rss")"
printf '  %-20s %s\n' "velt, start-up" "$(mib "$svelt_rss")"
printf '  %-20s %s   (the least this measurement shows)\n' "velt_startup_floor" \
    "$(mib "$sfloor_rss")"
echo

echo "Micro benchmarks (velt_micro_bench)"
"$micro" "$@"
echo
echo "Monte Carlo tolerance analysis, one core (velt_tolerance_bench; target: 10^6 samples well under 1 s)"
if command -v taskset >/dev/null; then taskset -c 0 "$tolerance"; else "$tolerance"; fi
