#!/usr/bin/env bash
# Installs the Debian packages that building, running or testing Velt needs, when they are missing.
#
#   ./deps.sh run     what building and starting Velt needs
#   ./deps.sh test    that and what the tests, the benchmarks, fuzzing, the package check and the
#                     WebAssembly module (build, byte-equality test, benchmark) need
#   ./deps.sh list    prints the table below
#
# Missing packages are installed with apt-get when that is possible: as root, or through sudo when
# it works without a password. Otherwise the script stops at once and names the apt-get line,
# unless only optional packages are missing: then it says which parts will be left out or skipped
# and goes on. An optional package that the configured apt sources do not offer is left out with
# a word (the WebAssembly toolchain comes from Debian 12's security suite, bookworm-security).
# Apart from apt-get it changes nothing.
set -euo pipefail

# purpose  need      package             what it is for
table='
run        required  g++                 the compiler (GCC 12)
run        required  cmake               the build (CMake 3.25)
run        required  ninja-build         the build tool of the presets
run        required  nlohmann-json3-dev  the JSON report
run        optional  libreadline-dev     line editing and recall at a terminal
run        optional  libcairo2-dev       the plots of --plot (velt-plot)
run        optional  pkg-config          finding cairo for the plots
run        optional  fonts-dejavu-core   the lettering of the plots
test       required  libgtest-dev        the unit and whole-program tests (GoogleTest)
test       required  python3             the design checks
test       required  python3-jsonschema  the check of the JSON report against its schema
test       required  python3-scikit-rf   the network analysis of the printed designs
test       required  python3-mpmath      the accuracy check of the engine functions (mpmath, 100 bits)
test       optional  python3-gmpy2       a faster accuracy check (big numbers for mpmath)
test       optional  ngspice             the simulation of the printed designs
test       optional  libbenchmark-dev    the benchmarks (Google Benchmark)
test       optional  clang               fuzzing (libFuzzer)
test       optional  libclang-rt-14-dev  fuzzing (libFuzzer run-time)
test       optional  groff-base          the check of the manual page
test       optional  dpkg-dev            the Debian package (its dependencies)
test       optional  lintian             the check of the Debian package
test       optional  clang-22            the WebAssembly module (compiler, from bookworm-security)
test       optional  lld-22              the WebAssembly module (linker)
test       optional  wasi-libc           the WebAssembly module (C library of WASI)
test       optional  libc++-22-dev-wasm32  the WebAssembly module (C++ library)
test       optional  libc++abi-22-dev-wasm32  the WebAssembly module (C++ run-time)
test       optional  libclang-rt-22-dev-wasm32  the WebAssembly module (compiler run-time)
test       optional  nodejs              running the WebAssembly module in its tests and benchmark
test       optional  binaryen            the size of the module, optimised (wasm-opt)
test       optional  chromium            the browser tests of the page (headless)
test       optional  npm                 installing playwright-core, which drives chromium (npm ci)
'

usage() {
    echo "usage: ./deps.sh run|test|list" >&2
    exit 2
}
[[ $# -eq 1 ]] || usage
mode=$1
case $mode in
run | test) ;;
list)
    printf '%s' "${table#$'\n'}"
    exit 0
    ;;
*) usage ;;
esac

installed() {
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null) == installed ]]
}

if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "deps.sh: not a Debian system (no dpkg-query or apt-get); install by hand what" \
        "'./deps.sh list' names for '$mode', then go on" >&2
    exit 0
fi

missing_required=()
missing_optional=()
optional_notes=()
while read -r purpose need package what; do
    [[ -n $purpose ]] || continue
    [[ $mode == test || $purpose == run ]] || continue
    installed "$package" && continue
    # Some builds of nodejs bring npm with them (and conflict with Debian's npm).
    [[ $package == npm ]] && command -v npm >/dev/null && continue
    if [[ $need == required ]]; then
        missing_required+=("$package")
    else
        missing_optional+=("$package")
        optional_notes+=("  $package: $what")
    fi
done <<<"$table"
missing=("${missing_required[@]}" "${missing_optional[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0

install_line="apt-get install --no-install-recommends ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
    as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    as_root=(sudo)
else
    if [[ ${#missing_required[@]} -gt 0 ]]; then
        echo "deps.sh: Velt needs Debian packages that are not installed: ${missing_required[*]}" >&2
        [[ ${#missing_optional[@]} -eq 0 ]] || echo "  and optionally: ${missing_optional[*]}" >&2
        echo "Install them as root (or with sudo), then run this again:" >&2
        echo "  $install_line" >&2
        exit 1
    fi
    echo "deps.sh: these optional Debian packages are not installed; what needs them is left out" \
        "or its tests skip:"
    printf '%s\n' "${optional_notes[@]}"
    echo "To have them, install as root (or with sudo): $install_line"
    exit 0
fi

# sudo passes on no environment, so the variable goes on the command line.
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# An optional package the apt sources do not offer would fail the whole install: it is left out.
offered=()
for package in "${missing_optional[@]}"; do
    if [[ -n $(apt-cache policy "$package" 2>/dev/null | sed -n 's/^ *Candidate: //p' | grep -v '(none)') ]]; then
        offered+=("$package")
    else
        echo "deps.sh: $package is not offered by the apt sources; what needs it is left out or skips"
    fi
done
missing=("${missing_required[@]}" "${offered[@]}")
[[ ${#missing[@]} -eq 0 ]] && exit 0
echo "deps.sh: installing ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}"
