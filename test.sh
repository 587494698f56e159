#!/usr/bin/env bash
# Builds Velt and runs every test: once in the release build, once under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
cmake --workflow --preset default
cmake --workflow --preset sanitize
