#!/usr/bin/env bash
# Runs the browser tests of the page (page.test.mjs) under node's test runner, or exits 77 (a
# skip for ctest) naming what is missing: node, chromium, or playwright-core (`npm ci`).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
if ! command -v node >/dev/null; then
    echo "skipped: node is not installed (Debian: nodejs)"
    exit 77
fi
if ! command -v chromium >/dev/null; then
    echo "skipped: chromium is not installed (Debian: chromium)"
    exit 77
fi
if [[ ! -d $top/node_modules/playwright-core ]]; then
    echo "skipped: playwright-core is not installed (npm ci in $top)"
    exit 77
fi
if [[ ! -x ${VELT_NATIVE_VELT:-} ]]; then
    echo "skipped: the native program ${VELT_NATIVE_VELT:-} is not built (cmake --workflow --preset default)"
    exit 77
fi
cd "$top" && exec node --test --test-concurrency=1 "$here/page.test.mjs"
