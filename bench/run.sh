#!/usr/bin/env bash
# Whole-process benchmarks of Velt against the cheapest programs doing the same work and against
# itself, then the micro benchmarks.
#
#   bench/run.sh [BUILD_DIR [MICRO_BENCH_ARGS...]]
#
# BUILD_DIR defaults to build/default of this source tree (cmake --preset default && cmake --build
# --preset default). Further arguments go to velt_micro_bench (e.g. --benchmark_filter=report).
#
# Every figure compares two programs (or Velt in two ways) run in alternating rounds, so that a
# change in the machine's load falls on both; it gives the minimum and the median of each side,
# the median of the rounds' own ratios (each round's run of one program over its run of the
# other, which ran right next to it), the ratio of the medians and of the minima, and a verdict
# against its target on the median of the rounds' ratios. That one is paired: a change of load
# between rounds falls on both runs of a round, while the ratio of the medians compares runs from
# different rounds and moves with the load (the figure of velt_floor against itself shows by how
# much in each run). When the rounds disagree by more than 10 % (the ratio within a group of
# rounds strays that far from the overall ratio), a warning says so: the machine was busy, and
# the figure is worth measuring again. Nothing here fails on a time. The script does stop when a
# yardstick no longer writes exactly the bytes Velt writes, because its figures would then
# compare different work.
#
# Environment:
#   VELT_BENCH_BATCH_ROUNDS    rounds of the batch-type figures (default 25)
#   VELT_BENCH_STARTUP_ROUNDS  rounds of the start-up figures (default 500)
#   VELT_BENCH_MC_ROUNDS       rounds of the Monte Carlo and samples' file figures (default 7)
#   VELT_BENCH_CPU             the CPU that every run is pinned to with taskset (default: the
#                              last one this script may use; "none" runs unpinned)
# Lower rounds give a quick look, not figures to quote.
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
floor_plain=$build/bench/velt_floor_plain
startup_floor=$build/bench/velt_startup_floor
proc_stat=$build/bench/velt_proc_stat
micro=$build/bench/velt_micro_bench
tolerance=$build/bench/velt_tolerance_bench
mc_floor=$build/bench/velt_mc_floor
mc_dump_floor=$build/bench/velt_mc_dump_floor
sweep_compute=$build/bench/velt_sweep_compute
mc_numpy=$root/bench/mc_numpy.py
for b in "$velt" "$floor" "$floor_plain" "$startup_floor" "$proc_stat" "$micro" "$tolerance" \
    "$mc_floor" "$mc_dump_floor" "$sweep_compute"; do
    if [[ ! -x $b ]]; then
        echo "run.sh: $b is missing; build with VELT_BENCH=ON (the default)" >&2
        exit 1
    fi
done

batch_rounds=${VELT_BENCH_BATCH_ROUNDS:-25}
startup_rounds=${VELT_BENCH_STARTUP_ROUNDS:-500}
mc_rounds=${VELT_BENCH_MC_ROUNDS:-7}
designs=100000
# Shift_JIS is Velt's console unless asked otherwise; the UTF-8 figures ask for UTF-8 themselves.
unset VELT_CHARSET

pin=()
pin_note="not pinned (taskset is not installed)"
if [[ ${VELT_BENCH_CPU:-} == none ]]; then
    pin_note="not pinned (VELT_BENCH_CPU=none)"
elif command -v taskset >/dev/null; then
    # The last CPU of this process's affinity list, e.g. "0-3,8-11" gives 11.
    cpu=${VELT_BENCH_CPU:-$(awk '/^Cpus_allowed_list:/ { n = split($2, r, /[,-]/); print r[n] }' \
        /proc/self/status)}
    pin=(taskset -c "$cpu")
    pin_note="every run pinned to CPU $cpu (taskset -c $cpu)"
fi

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

# The ways of running a program: proc_stat options and the command, one array each (used by
# name).
# shellcheck disable=SC2034
{
    velt_file=(-i "$script" -- "$velt")
    velt_pipe=(-p "$script" -- "$velt")
    velt_utf8_file=(-E VELT_CHARSET=UTF-8 -i "$script" -- "$velt")
    floor_file=(-i "$script" -- "$floor")
    floor_plain_file=(-i "$script" -- "$floor_plain")
    velt_bye=(-p "$bye" -- "$velt")
    velt_utf8_bye=(-E VELT_CHARSET=UTF-8 -p "$bye" -- "$velt")
    startup_floor_bye=(-p "$bye" -- "$startup_floor")
    velt_cli=(-i /dev/null -- "$velt" design 50 75 10)
    velt_choice=(-i /dev/null -- "$velt" design 50 50 10 --type all --series E192 --combine 2
        --neighbours 10)
}

# once WAY OUT ERR: runs the way once with its output and error kept.
once() {
    local -n way=$1
    "$proc_stat" -n 1 -w 0 -o "$2" -e "$3" "${way[@]}" >/dev/null
}

# same_bytes WAY_A WAY_B [FILTER]: stops the script when the two ways write different standard
# output or standard error (after FILTER on A's, when given), or one of them fails.
same_bytes() {
    once "$1" "$work/a.out" "$work/a.err"
    once "$2" "$work/b.out" "$work/b.err"
    if [[ $# -gt 2 ]]; then
        "$3" <"$work/a.out" >"$work/a.conv" && mv "$work/a.conv" "$work/a.out"
        "$3" <"$work/a.err" >"$work/a.conv" && mv "$work/a.conv" "$work/a.err"
    fi
    if ! cmp -s "$work/a.out" "$work/b.out" || ! cmp -s "$work/a.err" "$work/b.err"; then
        echo "run.sh: '${2}' no longer writes what '${1}' writes; bring it up to date" \
            "before comparing times" >&2
        exit 1
    fi
}
to_utf8() { iconv -f CP932 -t UTF-8; }
same_bytes velt_file floor_file
out_bytes=$(wc -c <"$work/a.out")
same_bytes velt_file floor_plain_file
same_bytes velt_file velt_pipe
if command -v iconv >/dev/null; then
    same_bytes velt_file velt_utf8_file to_utf8
fi
same_bytes velt_bye startup_floor_bye
once velt_cli "$work/a.out" "$work/a.err"
rm -f "$work"/[ab].out "$work"/[ab].err

# alternate ROUNDS WAY...: one warm-up run of each way, then ROUNDS rounds of one timed run of
# each, in turn and in the reverse turn every other round, so that neither side always runs
# first. The lines "WALL_NS MAX_RSS_KIB MINOR_FAULTS" of way number i (from 0) go to
# $work/i.runs, a line per round.
alternate() {
    local rounds=$1 r i k
    shift
    local ways=("$@")
    local n=${#ways[@]}
    for ((i = 0; i < n; i++)); do
        local -n way=${ways[i]}
        "${pin[@]}" "$proc_stat" -n 1 -w 0 "${way[@]}" >/dev/null
        : >"$work/$i.runs"
    done
    for ((r = 0; r < rounds; r++)); do
        for ((k = 0; k < n; k++)); do
            i=$((r % 2 ? n - 1 - k : k))
            local -n way=${ways[i]}
            "${pin[@]}" "$proc_stat" -n 1 -w 0 "${way[@]}" >>"$work/$i.runs"
        done
    done
}

# stats FILE: "MIN_NS MEDIAN_NS" of the wall times in FILE.
stats() {
    sort -n "$1" | awk '
        { wall[NR] = $1 }
        END {
            median = NR % 2 ? wall[(NR + 1) / 2] : (wall[NR / 2] + wall[NR / 2 + 1]) / 2
            printf "%.0f %.0f\n", wall[1], median
        }'
}

# spread A_FILE B_FILE: "LOW HIGH GROUPS PER_GROUP" where LOW and HIGH are the least and largest
# ratio of median A over median B within groups of consecutive rounds (every round on its own
# when there are at most 25, else 25 groups).
spread() {
    paste -d ' ' <(cut -d ' ' -f 1 "$1") <(cut -d ' ' -f 1 "$2") | awk '
        { a[NR] = $1; b[NR] = $2 }
        function median(v, n,   i, j, t) {
            for (i = 2; i <= n; i++) {
                t = v[i]
                for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]
                v[j + 1] = t
            }
            return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        }
        END {
            groups = NR < 25 ? NR : 25
            per = int(NR / groups)
            for (g = 0; g < groups; g++) {
                split("", ga); split("", gb)
                for (k = 1; k <= per; k++) { ga[k] = a[g * per + k]; gb[k] = b[g * per + k] }
                q = median(ga, per) / median(gb, per)
                if (g == 0 || q < low) low = q
                if (g == 0 || q > high) high = q
            }
            printf "%.4f %.4f %d %d\n", low, high, groups, per
        }'
}

# paired A_FILE B_FILE: the median of the ratios of the rounds (line k of A over line k of B).
paired() {
    paste -d ' ' <(cut -d ' ' -f 1 "$1") <(cut -d ' ' -f 1 "$2") | awk '{ print $1 / $2 }' |
        sort -g | awk '
        { q[NR] = $1 }
        END { printf "%.3f\n", NR % 2 ? q[(NR + 1) / 2] : (q[NR / 2] + q[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.3f ms", ns / 1e6 }'; }
within() { awk -v r="$1" -v t="$2" 'BEGIN { exit !(r <= t) }'; }

# The closing table, a line per figure: "figure|Velt|yardstick|ratio|target|verdict".
table=()
warnings=0

# figure TITLE TARGET A_NAME A_INDEX B_NAME B_INDEX: prints the comparison of the runs in
# $work/A_INDEX.runs and $work/B_INDEX.runs and adds it to the table.
figure() {
    local title=$1 target=$2 a_name=$3 a=$4 b_name=$5 b=$6
    local a_min a_med b_min b_med low high groups per r_pair r_med r_min verdict
    read -r a_min a_med <<<"$(stats "$work/$a.runs")"
    read -r b_min b_med <<<"$(stats "$work/$b.runs")"
    read -r low high groups per <<<"$(spread "$work/$a.runs" "$work/$b.runs")"
    r_pair=$(paired "$work/$a.runs" "$work/$b.runs")
    r_med=$(ratio "$a_med" "$b_med")
    r_min=$(ratio "$a_min" "$b_min")
    printf '  %-40s min %12s   median %12s\n' "$a_name" "$(ms "$a_min")" "$(ms "$a_med")"
    printf '  %-40s min %12s   median %12s\n' "$b_name" "$(ms "$b_min")" "$(ms "$b_med")"
    if [[ $target == - ]]; then
        verdict="(no target)"
    elif within "$r_pair" "$target"; then
        verdict="within target"
    else
        verdict="NOT within target"
    fi
    local ratios="ratio: median of the rounds $r_pair; of the medians $r_med, of the minima $r_min"
    if [[ $target == - ]]; then
        echo "  $ratios   $verdict"
    else
        echo "  $ratios   target <= $target: $verdict"
    fi
    if awk -v l="$low" -v h="$high" -v m="$r_pair" 'BEGIN { exit !(h > 1.1 * m || l < 0.9 * m) }'
    then
        printf '  WARNING: the rounds disagree by more than 10 %%: the ratio over %d group(s)' \
            "$groups"
        printf ' of %d round(s) ranges from %.3f to %.3f\n' "$per" "$low" "$high"
        warnings=$((warnings + 1))
    fi
    [[ $target == - ]] || target="<= $target"
    table+=("$title|$(ms "$a_med") ($(ms "$a_min"))|$(ms "$b_med") ($(ms "$b_min"))|$r_pair|$r_med ($r_min)|$target|$verdict")
    echo
}

echo "Velt benchmarks, build $build"
echo "$batch_rounds rounds for the batch-type figures, $startup_rounds for start-up; $pin_note."
echo "Times are wall times from fork to the reaped child; min and median over the rounds."
echo

printf 'Batch: PROGRAM < script > /dev/null, %d designs (%d lines, %d bytes in, %d bytes out)\n' \
    "$designs" "$(wc -l <"$script")" "$(wc -c <"$script")" "$out_bytes"
alternate "$batch_rounds" velt_file floor_file floor_plain_file
figure "batch, file stdin, vs velt_floor" 1.05 velt 0 "velt_floor (static, from_chars, g6_chars)" 1
figure "batch vs velt_floor_plain (earlier yardstick)" - velt 0 \
    "velt_floor_plain (strtod, shared libs)" 2

# Two runs of one program: every ratio here would be 1 on a quiet machine; how far each strays
# shows how far the machine's load moves that kind of ratio in this run of the script.
echo "Noise: velt_floor against itself (the same batch script)"
alternate "$batch_rounds" floor_file floor_file
figure "velt_floor vs itself (noise of the batch figures)" - velt_floor 0 velt_floor 1

echo "Pipe: cat script | velt against velt < script (the same batch script)"
alternate "$batch_rounds" velt_pipe velt_file
figure "script through a pipe vs from a file" 1.10 "cat script | velt" 0 "velt < script" 1

echo "UTF-8 console: VELT_CHARSET=UTF-8 velt < script against velt < script"
alternate "$batch_rounds" velt_utf8_file velt_file
figure "UTF-8 console batch vs Shift_JIS batch" 1.10 "VELT_CHARSET=UTF-8 velt" 0 "velt" 1

printf '%s\n' "Start-up: printf 'bye\\n' | PROGRAM > /dev/null"
alternate "$startup_rounds" velt_bye startup_floor_bye
figure "start-up vs static C floor" 1.05 velt 0 "velt_startup_floor (static C)" 1

# What start-up costs beside the time: the page faults of the rounds above (the median; those
# of the forked child before exec are in both) and the system calls of one run (with strace).
median_faults() {
    awk '{ print $3 }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
syscalls() {
    if command -v strace >/dev/null; then
        strace -f -c -o "$work/strace.out" "$@" <"$bye" >/dev/null 2>&1
        awk '$NF == "total" { print $4 }' "$work/strace.out"
    else
        echo "?"
    fi
}
faults_velt=$(median_faults "$work/0.runs")
faults_floor=$(median_faults "$work/1.runs")
calls_velt=$(syscalls "$velt")
calls_floor=$(syscalls "$startup_floor")
echo "  page faults (median of the rounds): velt $faults_velt, floor $faults_floor;" \
    "system calls: velt $calls_velt, floor $calls_floor"
table+=("start-up: page faults, system calls|$faults_velt, $calls_velt|$faults_floor, $calls_floor||||-")
echo

printf '%s\n' "UTF-8 console start-up: printf 'bye\\n' | VELT_CHARSET=UTF-8 velt against Shift_JIS"
alternate "$startup_rounds" velt_utf8_bye velt_bye
figure "UTF-8 console start-up vs Shift_JIS" 1.05 "VELT_CHARSET=UTF-8 velt" 0 "velt" 1

echo "Command line: velt design 50 75 10 < /dev/null against the start-up floor"
alternate "$startup_rounds" velt_cli startup_floor_bye
figure "velt design 50 75 10 vs static C floor" 1.3 "velt design 50 75 10" 0 \
    "velt_startup_floor (static C)" 1

# Writes of history: 20 designs and then 10 history commands, against the same designs without
# them; the difference over 10 is the writes of one history command.
echo "history off a terminal: write(2) calls of one history command with 20 designs stored"
if command -v strace >/dev/null; then
    designs20=$(for ((i = 1; i <= 20; i++)); do echo "design [50][75][$i]"; done)
    printf '%s\nbye\n' "$designs20" >"$work/hist0.txt"
    printf '%s\n%s\nbye\n' "$designs20" "$(printf 'history\n%.0s' {1..10})" >"$work/hist.txt"
    writes() {
        strace -o "$work/strace.out" -e trace=write "$velt" <"$1" >/dev/null 2>&1
        grep -c '^write(' "$work/strace.out"
    }
    w0=$(writes "$work/hist0.txt")
    w10=$(writes "$work/hist.txt")
    per=$(awk -v a="$w10" -v b="$w0" 'BEGIN { printf "%.1f", (a - b) / 10 }')
    if within "$per" 1; then verdict="within target"; else verdict="NOT within target"; fi
    echo "  $w0 writes without history, $w10 with 10 history commands: $per per command" \
        "  target <= 1: $verdict"
    table+=("history of 20 designs off a terminal|$per writes per command||||<= 1|$verdict")
else
    echo "  skipped: strace is not installed (Debian: strace)"
    table+=("history of 20 designs off a terminal|skipped (no strace)||||<= 1|-")
fi
echo

# Peak memory, read exactly from the child at its end (velt_proc_stat -m), untimed.
echo "Peak resident memory of the batch (VmHWM at the end of the run, 5 runs each)"
peak() {
    local -n way=$1
    "$proc_stat" -n 5 -w 0 -m "${way[@]}" | awk '{ print $2 }' | sort -n |
        awk '{ v[NR] = $1 } END { printf "%d %d %d\n", v[1], v[int((NR + 1) / 2)], v[NR] }'
}
read -r rss_min rss_med rss_max <<<"$(peak velt_file)"
read -r frss_min frss_med frss_max <<<"$(peak floor_file)"
mib() { awk -v kib="$1" 'BEGIN { printf "%.2f MiB", kib / 1024 }'; }
rss_mib=$(awk -v kib="$rss_med" 'BEGIN { printf "%.3f", kib / 1024 }')
if within "$rss_mib" 1.5; then verdict="within target"; else verdict="NOT within target"; fi
echo "  velt        median $(mib "$rss_med") (min $(mib "$rss_min"), max $(mib "$rss_max"))" \
    "  target <= 1.5 MiB: $verdict"
echo "  velt_floor  median $(mib "$frss_med") (min $(mib "$frss_min"), max $(mib "$frss_max"))"
table+=("peak RSS, batch|$(mib "$rss_med")|$(mib "$frss_med") (velt_floor)|||<= 1.5 MiB|$verdict")
echo

# ---- Monte Carlo, the samples' file, and their memory -------------------------------------
# The run: the exact 10 dB Pi-pad from 50 to 75 ohm, 5 %, uniform, one column.
mc_args=(design 50 75 10 --type pi --tolerance 5 --analyse exact --mc)
mc_table() { sed -n '/^Monte Carlo:/,/return loss 2/p' | tail -n 4; }
# The yardstick must find the same figures (six digits) as Velt, or its time says nothing.
for n in 1000000 10000000; do
    "$velt" "${mc_args[@]}" "$n" | mc_table >"$work/a.out"
    "$mc_floor" "$n" >"$work/b.out"
    if ! cmp -s "$work/a.out" "$work/b.out"; then
        echo "run.sh: velt_mc_floor no longer finds Velt's percentiles at $n samples" >&2
        exit 1
    fi
done
"$velt" "${mc_args[@]}" 1000000 --mc-dump "$work/velt.csv" >/dev/null
"$mc_dump_floor" "$work/floor.csv" 1000000
if ! cmp -s "$work/velt.csv" "$work/floor.csv"; then
    echo "run.sh: velt_mc_dump_floor no longer writes the bytes of --mc-dump" >&2
    exit 1
fi
rm -f "$work/velt.csv" "$work/floor.csv" "$work"/[ab].out

for n in 1000000 10000000; do
    # shellcheck disable=SC2034
    {
        velt_mc=(-i /dev/null -- "$velt" "${mc_args[@]}" "$n")
        mc_floor_run=(-i /dev/null -- "$mc_floor" "$n")
    }
    printf 'Monte Carlo, %d samples: velt %s %d against velt_mc_floor (every sample held)\n' \
        "$n" "${mc_args[*]}" "$n"
    alternate "$mc_rounds" velt_mc mc_floor_run
    figure "Monte Carlo $n samples vs velt_mc_floor" 1.3 velt 0 "velt_mc_floor (holds them)" 1
done

# numpy times itself from its first draw to its last percentile (start-up and import left
# out); its rounds alternate with Velt's whole runs, and its lines go where alternate puts them.
if /usr/bin/python3 -c 'import numpy' 2>/dev/null; then
    for n in 1000000 10000000; do
        echo "Monte Carlo, $n samples: velt against the numpy script (its own time, import left out)"
        : >"$work/0.runs"
        : >"$work/1.runs"
        "${pin[@]}" /usr/bin/python3 "$mc_numpy" "$n" >/dev/null 2>&1
        for ((r = 0; r < mc_rounds; r++)); do
            "${pin[@]}" "$proc_stat" -n 1 -w 0 -i /dev/null -- "$velt" "${mc_args[@]}" "$n" \
                >>"$work/0.runs"
            "${pin[@]}" /usr/bin/python3 "$mc_numpy" "$n" 2>&1 >/dev/null |
                awk '/^ns / { print $2, 0 }' >>"$work/1.runs"
        done
        figure "Monte Carlo $n samples vs numpy (import excluded)" 1.0 velt 0 \
            "numpy script (computation only)" 1
    done
else
    echo "Monte Carlo against numpy: skipped, numpy is not installed (Debian: python3-numpy)"
    table+=("Monte Carlo vs numpy|skipped (no numpy)||||< 1.0|-")
    echo
fi

# shellcheck disable=SC2034
{
    velt_dump=(-i /dev/null -- "$velt" "${mc_args[@]}" 1000000 --mc-dump "$work/velt.csv")
    dump_floor_run=(-i /dev/null -- "$mc_dump_floor" "$work/floor.csv" 1000000)
}
echo "Samples' file, 10^6 samples: velt --mc-dump FILE against velt_mc_dump_floor FILE"
alternate "$mc_rounds" velt_dump dump_floor_run
figure "--mc-dump 10^6 samples vs velt_mc_dump_floor" 1.2 velt 0 \
    "velt_mc_dump_floor (same bytes)" 1
rm -f "$work/velt.csv" "$work/floor.csv"

# Peak memory (VmHWM, untimed, one run each: it is the same from run to run within some pages).
hwm() { "$proc_stat" -n 1 -w 0 -m -i /dev/null -- "$@" | awk '{ print $2 }'; }
growth() {
    local what=$1 small=$2 large=$3 small_n=$4 large_n=$5 d verdict
    d=$(awk -v a="$small" -v b="$large" 'BEGIN { printf "%.2f", (b - a) / 1024 }')
    if within "$d" 1; then verdict="within target"; else verdict="NOT within target"; fi
    echo "  $what: $(mib "$small") at $small_n, $(mib "$large") at $large_n: grows $d MiB" \
        "  target <= 1 MiB: $verdict"
    table+=("peak RSS growth, $what|$(mib "$small") -> $(mib "$large")||$d MiB||<= 1 MiB|$verdict")
}
echo "Peak resident memory against the size of the run (VmHWM at the end of one run each)"
growth "--mc 10^4 to 10^7" "$(hwm "$velt" "${mc_args[@]}" 10000)" \
    "$(hwm "$velt" "${mc_args[@]}" 10000000)" 10^4 10^7
growth "--mc-dump 10^4 to 10^7" "$(hwm "$velt" "${mc_args[@]}" 10000 --mc-dump "$work/d.csv")" \
    "$(hwm "$velt" "${mc_args[@]}" 10000000 --mc-dump "$work/d.csv")" 10^4 10^7
rm -f "$work/d.csv"
# (The CSV sweep's memory is measured with the sweep below.)
echo

# The joint choice of standard values at its largest: every type, E192, arms of two parts and
# 10 neighbours each side (the bridged-T alone has 234,256 two-part sets). Its target is a time
# of its own, not a ratio: the exhaustive search it replaced took 7 s.
echo "Joint choice: velt design 50 50 10 --type all --series E192 --combine 2 --neighbours 10"
alternate "$batch_rounds" velt_choice
read -r choice_min choice_med <<<"$(stats "$work/0.runs")"
choice_rss=$(awk '{ print $2 }' "$work/0.runs" | sort -n |
    awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
choice_ms=$(awk -v ns="$choice_med" 'BEGIN { printf "%.3f", ns / 1e6 }')
if within "$choice_ms" 100; then verdict="within target"; else verdict="NOT within target"; fi
echo "  velt  min $(ms "$choice_min")   median $(ms "$choice_med")   peak RSS (median) $(mib "$choice_rss")" \
    "  target <= 100 ms: $verdict"
table+=("joint choice, E192, two parts, K 10, all types|$(ms "$choice_med") ($(ms "$choice_min"))||||<= 100 ms|$verdict")
echo

# The S-parameter sweep: two sweeps of 10^5 points (the T and the Pi pad of 50 ohm, 10 dB, chip
# parts) as CSV, against the yardstick that writes the same rows from closed forms; its values
# agree with Velt's to rounding, not bit for bit, so sweep_compare.py checks them instead of cmp.
sweep_points=100000
sweep_rounds=${VELT_BENCH_SWEEP_ROUNDS:-7}
sweep_args=(design 50 50 10 --sparams --freq "1MHz:6GHz:$sweep_points" --parasitics chip0603
    --format csv)
velt_sweep=(-i /dev/null -- "$velt" "${sweep_args[@]}")
once velt_sweep "$work/a.out" "$work/a.err"
# The arms of the T and the Pi, as Velt's design table gives them (R1, R2, R3).
read -r -a sweep_arms <<<"$(awk -F, '$1 == "design" { printf "%s %s %s ", $8, $14, $20 }' \
    "$work/a.out")"
velt_sweep_floor_way=(-i /dev/null -- "$build/bench/velt_sweep_floor" 50 50 1e6 6e9 "$sweep_points"
    5e-14 4e-10 "${sweep_arms[@]}")
once velt_sweep_floor_way "$work/b.out" "$work/b.err"
echo "S-parameter sweep: velt ${sweep_args[*]} ($sweep_rounds rounds)"
if ! python3 "$root/bench/sweep_compare.py" "$work/a.out" "$work/b.out" | sed 's/^/  yardstick: /'
then
    echo "run.sh: velt_sweep_floor no longer writes Velt's values; bring it up to date" >&2
    exit 1
fi
rm -f "$work"/[ab].out "$work"/[ab].err
alternate "$sweep_rounds" velt_sweep velt_sweep_floor_way
figure "sweep 2x10^5 points, CSV, vs velt_sweep_floor" 1.5 "velt (CSV)" 0 \
    "velt_sweep_floor (complex<double>, to_chars)" 1
read -r _ velt_sweep_med <<<"$(stats "$work/0.runs")"

# The same computation in scikit-rf (Debian's python3-scikit-rf), timed inside Python with the
# import left out, against the same computation in Velt's engine inside one process
# (velt_sweep_compute: every column of every point into memory, nothing formatted, its own
# steady clock), each a round at a time in turn; and against Velt's whole run above, its CSV
# written. velt_sweep_compute must compute what velt writes: its tables, formatted, are checked
# against velt's first.
"$sweep_compute" --csv "$sweep_points" >"$work/b.out"
"$velt" "${sweep_args[@]}" | awk '/^table,type,column,freq_hz/ { on = 1 } on' >"$work/a.out"
if ! cmp -s <(grep -v '^$' "$work/a.out") <(grep -v '^$' "$work/b.out"); then
    echo "run.sh: velt_sweep_compute no longer computes velt's sweep tables" >&2
    exit 1
fi
rm -f "$work"/[ab].out
if /usr/bin/python3 -c 'import skrf' >/dev/null 2>&1; then
    skrf_args=(50 50 1e6 6e9 "$sweep_points" 5e-14 4e-10 "${sweep_arms[@]}")
    echo "S-parameter sweep computed in process: velt_sweep_compute against scikit-rf" \
        "(both timed inside their process, import excluded; $sweep_rounds rounds)"
    : >"$work/0.runs"
    : >"$work/1.runs"
    "${pin[@]}" /usr/bin/python3 "$root/bench/sweep_skrf.py" 1 "${skrf_args[@]}" >/dev/null 2>&1
    for ((r = 0; r < sweep_rounds; r++)); do
        "${pin[@]}" "$sweep_compute" 1 "$sweep_points" | awk '{ print $1, 0 }' >>"$work/0.runs"
        "${pin[@]}" /usr/bin/python3 "$root/bench/sweep_skrf.py" 1 "${skrf_args[@]}" 2>/dev/null |
            tail -n 1 | awk '{ printf "%.0f 0\n", $2 * 1e9 }' >>"$work/1.runs"
    done
    figure "sweep computed in process vs scikit-rf (import excluded)" 0.1 \
        "velt_sweep_compute (engine, in process)" 0 "scikit-rf script (computation only)" 1
    r_pair=$(paired "$work/0.runs" "$work/1.runs")
    read -r _ skrf_med_ns <<<"$(stats "$work/1.runs")"
    echo "  in process, Velt is $(awk -v r="$r_pair" 'BEGIN { printf "%.1f", 1 / r }') x faster" \
        "than scikit-rf (median of the rounds; target >= 10 x)"
    skrf_ratio=$(awk -v s="$skrf_med_ns" -v v="$velt_sweep_med" 'BEGIN { printf "%.2f", s / v }')
    echo "  Velt's whole run with its CSV written (median $(ms "$velt_sweep_med")) against" \
        "scikit-rf's computation (median $(ms "$skrf_med_ns")): $skrf_ratio x faster (no target)"
    table+=("sweep, whole CSV run vs scikit-rf computation|$(ms "$velt_sweep_med")|$(ms "$skrf_med_ns") (scikit-rf)|${skrf_ratio}x faster|||(no target)")
    echo
else
    echo "  scikit-rf: skipped (/usr/bin/python3 has no skrf; Debian: python3-scikit-rf)"
    table+=("sweep in process vs scikit-rf (import excluded)|skipped (no scikit-rf)||||<= 0.1|-")
    echo
fi

# Peak memory of the CSV sweep at 10^3 and 10^5 points: the sweep streams, so it should not grow.
echo "Peak resident memory of the CSV sweep (VmHWM, 5 runs each)"
sweep_small=(-i /dev/null -- "$velt" design 50 50 10 --sparams --freq 1MHz:6GHz:1000
    --parasitics chip0603 --format csv)
read -r _ small_med _ <<<"$("$proc_stat" -n 5 -w 0 -m "${sweep_small[@]}" | awk '{ print $2 }' |
    sort -n | awk '{ v[NR] = $1 } END { printf "%d %d %d\n", v[1], v[int((NR + 1) / 2)], v[NR] }')"
read -r _ large_med _ <<<"$("$proc_stat" -n 5 -w 0 -m "${velt_sweep[@]}" | awk '{ print $2 }' |
    sort -n | awk '{ v[NR] = $1 } END { printf "%d %d %d\n", v[1], v[int((NR + 1) / 2)], v[NR] }')"
growth=$(awk -v a="$large_med" -v b="$small_med" 'BEGIN { printf "%.3f", (a - b) / 1024 }')
if within "$growth" 1; then verdict="within target"; else verdict="NOT within target"; fi
echo "  10^3 points $(awk -v k="$small_med" 'BEGIN { printf "%.2f MiB", k / 1024 }')," \
    "10^5 points $(awk -v k="$large_med" 'BEGIN { printf "%.2f MiB", k / 1024 }'):" \
    "growth $growth MiB   target <= 1 MiB: $verdict"
table+=("peak RSS growth, CSV sweep 10^3 to 10^5 points|$growth MiB||||<= 1 MiB|$verdict")
echo

echo "Summary (times: medians, minima in brackets; the verdict is on the median of the rounds' ratios)"
{
    echo "figure|Velt|yardstick|ratio, rounds|ratio, medians (minima)|target|verdict"
    printf '%s\n' "${table[@]}"
} | awk -F'|' '
    { for (i = 1; i <= NF; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
    END {
        for (r = 1; r <= NR; r++) {
            line = " "
            for (i = 1; i <= 7; i++) line = line sprintf(" %-" w[i] "s ", cell[r, i]) (i < 7 ? "|" : "")
            print line
        }
    }'
if ((warnings > 0)); then
    echo "  $warnings figure(s) with rounds that disagree by more than 10 %: the machine was busy."
fi
echo

echo "Micro benchmarks (velt_micro_bench)"
# The Debian build of Google Benchmark compiles the library without NDEBUG, so it prints that it
# was "built as DEBUG": that concerns its own checks only, not Velt's code, which is the release
# build. The line is left out here.
echo "  (Google Benchmark's 'Library was built as DEBUG' warning is left out: it is about how the"
echo "  installed library was compiled, not about the code measured.)"
"$micro" "$@" 2>&1 | grep -v 'Library was built as DEBUG'
echo
echo "Monte Carlo tolerance analysis, one core (velt_tolerance_bench; target: 10^6 samples well under 1 s)"
if command -v taskset >/dev/null; then taskset -c 0 "$tolerance"; else "$tolerance"; fi
