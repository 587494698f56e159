#!/usr/bin/env bash
# Reads the release binary and fails when the layout of the batch path has worn away:
#   - the procedures every batch line and start-up run through (VELT_HOT) lie together between
#     main (the start-up section) and _start (the first of the ordinary code), in one 64 KiB
#     stretch, so that a run maps few pages of code;
#   - the design step is compiled as one piece (flatten): it calls none of the steps it is meant
#     to hold (the synthesis, the report, the store, the reading of a value and of its number);
#   - what must stay out of it stays a call (noinline: the tokenizer's next token, the number
#     formatter), and it stays small enough to leave room for the rest of the hot code.
# Usage: hot_layout_test.sh VELT_BINARY
set -euo pipefail
velt=$1
for tool in nm objdump; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (Debian: binutils)"; exit 1; }
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# "ADDRESS SIZE NAME" of the text symbols, names demangled and cut at the argument list.
symbols=$(nm -S -C "$velt" | awk '$3 ~ /^[tTW]$/ {
    name = $4; for (i = 5; i <= NF; i++) name = name " " $i
    sub(/\(.*/, "", name); print $1, $2, name
}')
lo=$(awk '$3 == "main" && !seen { print $1; seen = 1 }' <<<"$symbols")
hi=$(nm "$velt" | awk '$3 == "_start" && !seen { print $1; seen = 1 }')
[[ -n $lo && -n $hi ]] || { echo "main or _start not found in $velt"; exit 1; }
lo=$((16#$lo))
hi=$((16#$hi))
echo "hot stretch: $((hi - lo)) bytes from main to _start"
((hi - lo <= 65536)) || fail "the hot stretch is $((hi - lo)) bytes, more than 64 KiB"

# Every out-of-line copy (clones of a .cold part aside) of the batch path's procedures. The
# first group always has one; the second may be inlined wherever it is called.
required=(cmd_design cmd_reset cmd_bye next_token read_line put_g_finite out_flush)
optional=(velt_quit velt_exit g6::scale dec_to_double read_runs fill take_used peek_pipe wait_readable detect_mode
    "(anonymous namespace)::console_write" "(anonymous namespace)::write_all" out_write out_str
    put_unsigned put_utf8 convert ascii_end sjis_to_utf8 value_token end_or_options
    fill_closed process_ignore t_design_n pi_design_n input_release)
check_placed() {
    local name=$1 need=$2 found=0 a
    while read -r a; do
        found=1
        a=$((16#$a))
        ((a >= lo && a < hi)) || fail "$name lies at $(printf '%#x' "$a"), outside the hot stretch"
    done < <(nm -C "$velt" | awk -v n="$name" '$2 ~ /^[tTW]$/ {
        name = $3; for (i = 4; i <= NF; i++) name = name " " $i
        if (name ~ /\.cold\]/) next
        sub(/\(.*/, "", name); if (name == n) print $1
    }')
    ((found || !need)) || fail "$name has no out-of-line copy"
}
for f in "${required[@]}"; do check_placed "$f" 1; done
for f in "${optional[@]}"; do check_placed "$f" 0; done

# The design step: its size and the procedures it calls.
design_size=$(awk '$3 == "cmd_design" && !seen { print $2; seen = 1 }' <<<"$symbols")
[[ -n $design_size ]] || { echo "cmd_design not found"; exit 1; }
design_size=$((16#$design_size))
echo "design step: $design_size bytes"
((design_size <= 8192)) || fail "the design step is $design_size bytes, more than 8 KiB"
# The demangled targets of its calls, e.g. "next_token(command_line&)".
calls=$(objdump -d --no-show-raw-insn -C \
    --disassemble="cmd_design(command_line&, cmd_token const&)" "$velt" |
    sed -n 's/.*call .*<\(.*\)>$/\1/p' | sort -u)
[[ -n $calls ]] || { echo "no calls found in the design step"; exit 1; }
calls_of() { grep -q -E "(^|[ :])$1[(<]" <<<"$calls"; }
for inner in t_design_n pi_design_n power_ratio outdesign inpmem value_token put_unsigned \
    out_room out_took narrow_fp from_chars; do
    if calls_of "$inner"; then fail "the design step calls $inner instead of holding it"; fi
done
for outer in next_token put_g_finite; do
    calls_of "$outer" || fail "the design step no longer calls $outer"
done

if ((failures > 0)); then
    echo "$failures fault(s) in the layout of the batch path"
    exit 1
fi
echo "the batch path lies in the hot stretch; the design step is one piece of $design_size bytes"
