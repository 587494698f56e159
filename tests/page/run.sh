#!/usr/bin/env bash
# Runs the browser tests of the page (page.test.mjs) under node's test runner. When node,
# chromium, playwright-core (`npm ci`) or the native program is missing it exits 77, a skip for
# ctest, naming it; with VELT_WEB_REQUIRED=1 (CI, where deps.sh installs them) that is a failure.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
missing() {
    if [[ ${VELT_WEB_REQUIRED:-0} == 1 ]]; then
        echo "failed: $1"
        exit 1
    fi
    echo "skipped: $1"
    exit 77
}
command -v node >/dev/null || missing "node is not installed (Debian: nodejs)"
command -v chromium >/dev/null || missing "chromium is not installed (Debian: chromium)"
[[ -d $top/node_modules/playwright-core ]] || missing "playwright-core is not installed (npm ci in $top)"
[[ -x ${VELT_NATIVE_VELT:-} ]] ||
    missing "the native program ${VELT_NATIVE_VELT:-} is not built (cmake --workflow --preset default)"
cd "$top" && exec node --test --test-concurrency=1 "$here/page.test.mjs"
