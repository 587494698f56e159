#!/usr/bin/env bash
# The figures of the WebAssembly module (see README.md, "The WebAssembly module"): its size, raw,
# gzipped and after binaryen's wasm-opt -Oz (when installed), and the time of one design and of a
# Monte Carlo run of 100000 samples in node against the native program. Nothing here checks a
# time; the script stops when the module does not write the native program's bytes, since its
# figures would then compare different work.
#
#   bench/web.sh [NATIVE_VELT [WEB_BUILD_DIR]]
#
# NATIVE_VELT defaults to build/default/velt, WEB_BUILD_DIR to build/web (cmake --workflow
# --preset web). Each figure is the median of VELT_BENCH_WEB_ROUNDS rounds (default 11), native
# and node run in turn within a round, pinned to one CPU (VELT_BENCH_CPU, default the last one
# this script may use; "none" runs unpinned).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=${1:-$root/build/default/velt}
web=${2:-$root/build/web}
rounds=${VELT_BENCH_WEB_ROUNDS:-11}
module=$web/velt.wasm
runner=$web/velt-node.mjs
for f in "$native" "$module" "$runner"; do
    [[ -e $f ]] || {
        echo "web.sh: $f is not built (cmake --workflow --preset default; cmake --workflow --preset web)" >&2
        exit 1
    }
done
command -v node >/dev/null || {
    echo "web.sh: node is not installed (Debian: nodejs)" >&2
    exit 1
}
cpu=${VELT_BENCH_CPU:-$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')}
pin=()
[[ $cpu == none ]] || pin=(taskset -c "$cpu")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== size of $module"
raw=$(stat -c %s "$module")
gz=$(gzip -9 -c "$module" | wc -c)
echo "  as built: $raw bytes, gzip -9: $gz bytes"
if command -v wasm-opt >/dev/null; then
    wasm-opt -Oz "$module" -o "$work/velt.opt.wasm"
    echo "  wasm-opt -Oz ($(wasm-opt --version)): $(stat -c %s "$work/velt.opt.wasm") bytes," \
        "gzip -9: $(gzip -9 -c "$work/velt.opt.wasm" | wc -c) bytes"
else
    echo "  wasm-opt: not installed (Debian: binaryen)"
fi

# Milliseconds of one run of a command, its output into a file.
ms() {
    local out=$1 start end
    shift
    start=$(date +%s%N)
    "${pin[@]}" "$@" >"$out" 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
}
median() {
    sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1000 }'
}

# figure NAME WORD...: the run natively and in node, round by round.
figure() {
    local name=$1 r n w
    shift
    : >"$work/native.t"
    : >"$work/node.t"
    for ((r = 0; r < rounds; ++r)); do
        ms "$work/native.out" "$native" "$@" >>"$work/native.t"
        ms "$work/node.out" node "$runner" "$module" "$@" >>"$work/node.t"
        cmp -s "$work/native.out" "$work/node.out" || {
            echo "web.sh: the module's output of '$*' differs from the native program's" >&2
            exit 1
        }
    done
    n=$(median <"$work/native.t")
    w=$(median <"$work/node.t")
    echo "== $name: velt $*"
    echo "  native $n ms, node $w ms (median of $rounds rounds; node's start and compilation included)," \
        "ratio $(awk -v a="$w" -v b="$n" 'BEGIN { printf "%.1f", a / b }')"
}

cd "$work"
figure "one design" design 50 75 10 --series E24
figure "Monte Carlo, 100000 samples" design 50 75 10 --series E24 --type t --mc 100000 --seed 3

# Runs once the module is compiled, as a page compiles it once: the batch runner with no run
# (node's start and the compilation), with 21 designs, and with one Monte Carlo run.
batch() {
    local name=$1 r
    shift
    printf '%s\n' "$@" >"$work/$name.in"
    : >"$work/$name.t"
    for ((r = 0; r < rounds; ++r)); do
        ms "$work/$name.out" sh -c "node '$runner' --batch '$module' <'$work/$name.in'" >>"$work/$name.t"
    done
    median <"$work/$name.t"
}
design='{"args": ["design", "50", "75", "10", "--series", "E24"]}'
mc='{"args": ["design", "50", "75", "10", "--series", "E24", "--type", "t", "--mc", "100000", "--seed", "3"]}'
designs=()
for ((r = 0; r < 21; ++r)); do designs+=("$design"); done
none=$(batch none "")
many=$(batch designs "${designs[@]}")
one_mc=$(batch mc "$mc")
echo "== in a module compiled before (node's start and compilation: $none ms), a fresh instance each run:"
echo "  one design $(awk -v a="$many" -v b="$none" 'BEGIN { printf "%.1f", (a - b) / 21 }') ms," \
    "the Monte Carlo run $(awk -v a="$one_mc" -v b="$none" 'BEGIN { printf "%.1f", a - b }') ms"
