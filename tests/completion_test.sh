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

expect "velt " "design analyse cascade step minloss --help --version"
expect "velt c" "cascade"
expect "velt cascade 50 50 30 --st" "--stages"
expect "velt cascade 50 50 30 --stages 3 --type " "t pi bt h o"
expect "velt cascade 50 50 30 --split " "equal dissipation"
expect "velt cascade 50 50 30 --stages " ""
expect "velt cascade 50 50 30 --s" "--stages --split --series --source --seed --spec-loss --spec-rl --sparams --spice"
expect "velt cascade 50 50 30 --stages 2 --power 1 --pa" "--package --packages --parasitics"
expect "velt st" "step"
expect "velt step 50 --steps 1,2 --t" "--type --through --tolerance --touchstone --touchstone-version --touchstone-ref"
expect "velt step 50 --steps 1,2 --sta" "--state"
expect "velt step 50 --type " "t pi bt h o"
expect "velt step 50 --steps " ""
expect "velt step 50 --steps 1,2 --power 1 --c" "--crest"
expect "velt step 50 --steps 1,2 --sparams --freq 1G:1G:1 --parasitics p" "package"
expect "velt a" "analyse"
expect "velt analyse 50 75 --type " "t pi bt h o l"
expect "velt analyse 50 75 --type t 16 51 43 --lo" "--loss --log"
expect "velt analyse 50 75 --type t 16 51 43 --s" "--source --seed --spec-loss --spec-rl --sparams --smith --spice"
expect "velt m" "minloss"
expect "velt -" "--help --version"
expect "velt design 50 75 10 -" "--type --orient --temperature --series --optimize --neighbours --min-rl --max-loss-error --combine --min-r --max-r --stock --exclude --power --source --faults --derate --ratings --package --ambient --derating-curve --crest --packages --max-parts --tolerance --mc --seed --dist --spec-loss --spec-rl --mc-dump --progress --analyse --sparams --freq --log --parasitics --board --touchstone --touchstone-version --touchstone-ref --plot --smith --spice --format --help"
expect "velt design 50 75 10 --s" "--series --stock --source --seed --spec-loss --spec-rl --sparams --smith --spice"
expect "velt design 50 75 10 --mc 100 --spec" "--spec-loss --spec-rl"
expect "velt design --source " "available entering"
expect "velt design --dist = n" "normal"
expect "velt design --optimize " "loss match balanced yield"
expect "velt design --analyse " "exact nearest chosen two_part all"
expect "velt design --faults " ""
expect "velt design 50 --type " "t pi bt h o l both all"
expect "velt design 50 --type = p" "pi"
expect "velt design 50 --type =" "t pi bt h o l both all"
expect "velt design --series E1" "E12 E192"
expect "velt design --format " "text json csv"
expect "velt design 50 50 10 --parasitics c" "chip0402 chip0603 chip1206"
expect "velt design 50 50 10 --power 1 --package a" "axial-1/4W axial-1W"
expect "velt design 50 50 10 --board f" "fr4-0.2mm fr4-1.6mm"
expect "velt design 50 50 10 --sparams --freq " ""
expect "velt design 50 50 10 --sparams --log --p" "--power --package --packages --progress --parasitics --plot"
expect "velt analyse --type t 10 20 30 --mc 5 --pr" "--progress"
expect "velt design 50 50 10 --mc 5 --progress " ""
expect "velt design 50 50 --orient " "1 2"
expect "velt design --power " ""
expect "velt design 50 75 10 --power 1 --m" "--min-rl --max-loss-error --min-r --max-r --max-parts --mc --mc-dump"
expect "velt design 50 75 " ""
expect "velt design 50 75 10 --type pi --f" "--faults --freq --format"
expect "velt design 50 75 10 --type pi --fo" "--format"
expect "velt minloss 50 75 --format " "text json"
expect "velt minloss 300 400 --format = json -" "--format --help"
expect "velt minloss 300 400 -" "--format --help"
expect "velt unknown -" ""

# After an option that writes a file: the names of files and folders, in a folder of our own.
scratch=$(mktemp -d) || exit 1
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch pad.s2p plot.svg samples.csv "two words.csv"
mkdir out
# expect_files "WORDS TYPED SO FAR" "OFFERED, sorted"
expect_files() {
    local line=$1 want=$2 got
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _velt
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
    [[ $got == "$want" ]] || fail "after '$line' offered '$got', expected '$want'"
}
expect_files "velt design --touchstone " "out|pad.s2p|plot.svg|samples.csv|two words.csv"
expect_files "velt design 50 75 10 --type pi --sparams --freq 1M:2M:3 --touchstone p" "pad.s2p|plot.svg"
expect_files "velt design --plot pl" "plot.svg"
expect_files "velt design --plot = pl" "plot.svg"
expect_files "velt design --smith pl" "plot.svg"
expect_files "velt design --mc-dump s" "samples.csv"
expect_files "velt design --mc-dump = t" "two words.csv"
expect_files "velt design --mc-dump o" "out"
expect_files "velt design --mc-dump x" ""
expect_files "velt design 50 50 10 --stock s" "samples.csv"
expect_files "velt design --exclude 10 --stock t" "two words.csv"
expect_files "velt step 50 --steps 1 --power 1 --packages s" "samples.csv"
cd - >/dev/null || exit 1

# The tables against the usage summaries of the program itself: the options are those that open
# a line of a summary.
help=$("$velt" --help) || fail "velt --help failed"
help_options=$( (grep -oE -- '^ +(-h, )?--[a-z][a-z-]*' <<<"$help"; echo --version) | grep -oE -- '--[a-z-]+' | sort -u)
table_options=$(_velt_names "$_velt_options" | tr ' ' '\n' | grep -v : | grep . | sort -u)
[[ $help_options == "$table_options" ]] ||
    fail "long options of --help: ${help_options//$'\n'/ }; in the completion: ${table_options//$'\n'/ }"
help_subcommands=$(grep -oE '^ *(Usage: )?velt [a-z]+' <<<"$help" | awk '{ print $NF }' | sort -u)
table_subcommands=$(_velt_names "$_velt_subcommands" | tr ' ' '\n' | grep . | sort -u)
[[ $help_subcommands == "$table_subcommands" ]] ||
    fail "subcommands of --help: ${help_subcommands//$'\n'/ }; in the completion: ${table_subcommands//$'\n'/ }"
# Each "--option a|b|c" of a subcommand's summary has exactly those values, in the row of that
# subcommand's option or else in the option's own row; each "--option FILE..." completes names
# of files, and no other option does.
for subcommand in $help_subcommands; do
    while read -r option values; do
        table=$(_velt_row "$_velt_options" "$subcommand:$option" ||
            _velt_row "$_velt_options" "$option")
        [[ $table == "${values//|/ }" ]] ||
            fail "values of $subcommand $option: '$values' in --help, '$table' in the completion"
    done < <("$velt" "$subcommand" --help | grep -oE -- '--[a-z-]+ [A-Za-z0-9]+(\|[A-Za-z0-9]+)+' | sort -u)
    help_files=$("$velt" "$subcommand" --help | grep -oE -- '^ +--[a-z-]+ FILE' | awk '{ print $1 }' | sort -u)
    table_files=$(for option in $(_velt_row "$_velt_subcommands" "$subcommand"); do
        table=$(_velt_row "$_velt_options" "$subcommand:$option" || _velt_row "$_velt_options" "$option")
        [[ $table == FILE ]] && echo "$option"
    done | sort -u)
    [[ $help_files == "$table_files" ]] ||
        fail "file options of $subcommand: ${help_files//$'\n'/ } in --help; ${table_files//$'\n'/ } in the completion"
done

[[ $failures -eq 0 ]] || exit 1
echo "completion: all cases passed"
