#!/usr/bin/env bash
# Builds Velt and runs every test: once in the release build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of each fuzz target when clang's libFuzzer is
# there.
set -euo pipefail
cd "$(dirname "$0")"
cmake --workflow --preset default
cmake --workflow --preset sanitize

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' >"$probe/f.cc"
if command -v clang++ >/dev/null && clang++ -fsanitize=fuzzer "$probe/f.cc" -o "$probe/f" 2>/dev/null; then
    fuzz/run.sh 30
else
    echo "fuzzing skipped: clang++ with libFuzzer is not installed (Debian: clang libclang-rt-14-dev)"
fi
