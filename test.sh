#!/usr/bin/env bash
# Builds Velt and runs every test, in stages: the release build, the WebAssembly module and its
# byte-equality test against the release build when clang 22's WebAssembly toolchain and node are
# there, the same suite under AddressSanitizer and UndefinedBehaviorSanitizer, a short run of each
# fuzz target when clang's libFuzzer is there, and the check of the Debian package when lintian is
# there. With VELT_WEB_REQUIRED=1 (CI sets it where it installs the packages) a missing toolchain
# fails the web stage instead of skipping it. Every stage runs
# even when an earlier one failed; a skipped test is named with its reason, and the script ends
# with one line per stage and a total. The exit status is 1 when any stage failed.
set -uo pipefail
cd "$(dirname "$0")" || exit 1
top=$(pwd)

# The number of tests ctest runs at once: the caller's CTEST_PARALLEL_LEVEL, else one per core.
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}

summary=()
failed_stages=0
total_tests=0
total_passed=0
total_skipped=0
total_failed=0

# skip_reason LOG TEST: the reason a skipped test printed ("skipped: ..." or GoogleTest's skip
# message), from ctest's LastTest.log.
skip_reason() {
    awk -v name="$2" '
        $0 ~ /^[0-9]+\/[0-9]+ Testing: / { sub(/^[0-9]+\/[0-9]+ Testing: /, ""); inside = ($0 == name); next }
        !inside { next }
        /^<end of output>$/ { inside = 0; next }
        /^skipped: / { sub(/^skipped: /, ""); reason = $0 }
        after_skip { if (reason == "") reason = $0; after_skip = 0 }
        /: Skipped$/ { after_skip = 1 }
        END { print (reason == "" ? "no reason given" : reason) }' "$1"
}

# ctest_stage NAME PRESET: the configure, build and test workflow of PRESET.
ctest_stage() {
    local name=$1 preset=$2 dir=build/$2 log status total=0 failed=0 skipped=0 line
    echo "=== $name: cmake --workflow --preset $preset (CTEST_PARALLEL_LEVEL=$CTEST_PARALLEL_LEVEL)"
    mkdir -p "$dir"
    log=$dir/test-output.log
    cmake --workflow --preset "$preset" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
    line=$(grep -E 'tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ -z $line ]]; then
        summary+=("$name: FAILED before the tests ran (see the output above)")
        failed_stages=$((failed_stages + 1))
        return
    fi
    total=${line##* }
    failed=$(sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/' <<<"$line")
    local names=()
    mapfile -t names < <(sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p' "$log")
    skipped=${#names[@]}
    local passed=$((total - failed - skipped)) test
    local text="$name: $total tests, $passed passed, $skipped skipped, $failed failed"
    [[ $status -eq 0 && $failed -eq 0 ]] || {
        text+=" - FAILED"
        failed_stages=$((failed_stages + 1))
    }
    summary+=("$text")
    for test in "${names[@]}"; do
        summary+=("  skipped $test: $(skip_reason "$dir/Testing/Temporary/LastTest.log" "$test")")
    done
    local failures=()
    mapfile -t failures < <(awk '/^The following tests FAILED:/ { on = 1; next }
        on && /^[[:space:]]+[0-9]+ - / { sub(/^[[:space:]]+[0-9]+ - /, ""); sub(/ \([^()]*\)$/, ""); print; next }
        { on = 0 }' "$log")
    for test in "${failures[@]}"; do
        summary+=("  failed $test")
    done
    total_tests=$((total_tests + total))
    total_passed=$((total_passed + passed))
    total_skipped=$((total_skipped + skipped))
    total_failed=$((total_failed + failed))
    printf '%s\n' "${summary[@]: -$((skipped + ${#failures[@]} + 1))}"
}

ctest_stage release default

echo "=== web"
# What the web build needs (./deps.sh test installs it): cmake/wasm32-wasi.cmake names the folders.
web_missing=()
command -v clang++-22 >/dev/null || web_missing+=(clang-22)
command -v wasm-ld-22 >/dev/null || web_missing+=(lld-22)
[[ -e /usr/lib/wasm32-wasi/crt1-command.o ]] || web_missing+=(wasi-libc)
[[ -e /usr/include/wasm32-wasi/c++/v1/string ]] || web_missing+=(libc++-22-dev-wasm32)
[[ -e /usr/lib/wasm32-wasi/libc++abi.a ]] || web_missing+=(libc++abi-22-dev-wasm32)
[[ -e /usr/lib/llvm-22/lib/clang/22/lib/wasi/libclang_rt.builtins-wasm32.a ]] ||
    web_missing+=(libclang-rt-22-dev-wasm32)
command -v node >/dev/null || web_missing+=(nodejs)
if [[ ${#web_missing[@]} -eq 0 ]]; then
    # playwright-core for the browser tests of the page (package-lock.json); without npm, or
    # without the network, web.page is skipped with the reason.
    if command -v npm >/dev/null; then
        npm ci --ignore-scripts --no-audit --no-fund --loglevel=error || echo "npm ci failed: web.page will skip"
    fi
    ctest_stage web web
else
    text="web: skipped, the WebAssembly toolchain or node is not installed (Debian: ${web_missing[*]})"
    if [[ ${VELT_WEB_REQUIRED:-0} == 1 ]]; then
        text="web: FAILED, the WebAssembly toolchain or node is not installed (Debian: ${web_missing[*]})"
        failed_stages=$((failed_stages + 1))
    fi
    summary+=("$text")
    echo "${summary[-1]}"
fi

ctest_stage sanitizers sanitize

echo "=== fuzzing"
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' >"$probe/f.cc"
if command -v clang++ >/dev/null && clang++ -fsanitize=fuzzer "$probe/f.cc" -o "$probe/f" 2>/dev/null; then
    if fuzz/run.sh 30; then
        summary+=("fuzzing: 4 targets, 30 s each, no fault found")
    else
        summary+=("fuzzing: FAILED (see the output above)")
        failed_stages=$((failed_stages + 1))
    fi
else
    summary+=("fuzzing: skipped, clang++ with libFuzzer is not installed (Debian: clang libclang-rt-14-dev)")
fi
echo "${summary[-1]}"

echo "=== package"
if [[ ! -x build/default/velt ]]; then
    summary+=("package: skipped, the release build failed")
elif ! command -v lintian >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
    summary+=("package: skipped, lintian or dpkg-shlibdeps is not installed (Debian: lintian dpkg-dev)")
else
    rm -f build/default/velt_*.deb
    if (cd build/default && cpack -G DEB) && lintian --fail-on error,warning build/default/velt_*.deb; then
        summary+=("package: $(basename build/default/velt_*.deb), lintian reports no error or warning")
    else
        summary+=("package: FAILED, cpack or lintian (see the output above)")
        failed_stages=$((failed_stages + 1))
    fi
fi
echo "${summary[-1]}"

echo
echo "=== summary ($top)"
printf '%s\n' "${summary[@]}"
echo "total: $total_tests tests, $total_passed passed, $total_skipped skipped, $total_failed failed;" \
    "$failed_stages stage(s) failed"
[[ $failed_stages -eq 0 ]]
