#!/usr/bin/env bash
# The bash completion of the command line: what it offers after typical words, and that its tables
# name exactly the subcommands and long options that `velt --help` shows.
#   completion_test.sh COMPLETION_FILE VELT_BINARY
set -uo pipefail
# shellcheck source=completion/velt.bash
source "$1" || exit 1
velt=$2
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect "WORDS TYPED SO FAR" "OFFERED" — the last word is the one being completed ("" for none).
expect() {
    local line=$1 want=$2 got
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _velt
    got="${COMPREPLY[*]}"
    [[ $got == "$want" ]] || fail "after '$line' offered '$got', expected '$want'"
}

expect "velt " "design minloss --help --version"
expect "velt m" "minloss"
expect "velt -" "--help --version"
expect "velt design 50 75 10 -" "--type --series --optimize --neighbours --min-rl --max-loss-error --combine --min-r --max-r --power --source --faults --derate --ratings --tolerance --mc --seed --dist --spec-loss --spec-rl --mc-dump --analyse --spice --format --help"
expect "velt design 50 75 10 --s" "--series --source --seed --spec-loss --spec-rl --spice"
expect "velt design 50 75 10 --mc 100 --spec" "--spec-loss --spec-rl"
expect "velt design --source " "available entering"
expect "velt design --dist = n" "normal"
expect "velt design --analyse " "exact nearest chosen two_part all"
expect "velt design --faults " ""
expect "velt design --mc-dump " ""
expect "velt design 50 --type " "t pi both"
expect "velt design 50 --type = p" "pi"
expect "velt design 50 --type =" "t pi both"
expect "velt design --series E1" "E12 E192"
expect "velt design --format " "text json csv"
expect "velt design --power " ""
expect "velt design 50 75 10 --power 1 --m" "--min-rl --max-loss-error --min-r --max-r --mc --mc-dump"
expect "velt design 50 75 " ""
expect "velt design 50 75 10 --type pi --f" "--faults --format"
expect "velt design 50 75 10 --type pi --fo" "--format"
expect "velt minloss 300 400 --format = json -" "--format --help"
expect "velt minloss 300 400 -" "--format --help"
expect "velt unknown -" ""

# The tables against the usage summaries of the program itself: the options are those that open
# a line of a summary.
help=$("$velt" --help) || fail "velt --help failed"
help_options=$( (grep -oE -- '^ +(-h, )?--[a-z][a-z-]*' <<<"$help"; echo --version) | grep -oE -- '--[a-z-]+' | sort -u)
table_options=$(_velt_names "$_velt_options" | tr ' ' '\n' | grep . | sort -u)
[[ $help_options == "$table_options" ]] ||
    fail "long options of --help: ${help_options//$'\n'/ }; in the completion: ${table_options//$'\n'/ }"
help_subcommands=$(grep -oE '^ *(Usage: )?velt [a-z]+' <<<"$help" | awk '{ print $NF }' | sort -u)
table_subcommands=$(_velt_names "$_velt_subcommands" | tr ' ' '\n' | grep . | sort -u)
[[ $help_subcommands == "$table_subcommands" ]] ||
    fail "subcommands of --help: ${help_subcommands//$'\n'/ }; in the completion: ${table_subcommands//$'\n'/ }"
# Each "--option a|b|c" of the summaries has exactly those values; an option that takes more
# values in one subcommand than in another (--format) has all of them, in the order of --help.
declare -A help_values=()
while read -r option values; do
    for value in ${values//|/ }; do
        [[ " ${help_values[$option]-} " == *" $value "* ]] ||
            help_values[$option]="${help_values[$option]-}${help_values[$option]+ }$value"
    done
done < <(grep -oE -- '--[a-z-]+ [A-Za-z0-9]+(\|[A-Za-z0-9]+)+' <<<"$help")
for option in "${!help_values[@]}"; do
    table=$(_velt_row "$_velt_options" "$option")
    [[ $table == "${help_values[$option]}" ]] ||
        fail "values of $option: '${help_values[$option]}' in --help, '$table' in the completion"
done

[[ $failures -eq 0 ]] || exit 1
echo "completion: all cases passed"
