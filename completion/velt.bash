# Completion of velt's command line in bash: the subcommands, their options and the values of the
# options. The two tables below are all it knows; a new subcommand or option is one more line.

# A subcommand and the options it takes.
_velt_subcommands='
design   --type --orient --temperature --series --optimize --neighbours --min-rl --max-loss-error --combine --min-r --max-r --stock --exclude --power --source --faults --derate --ratings --package --ambient --derating-curve --crest --packages --max-parts --tolerance --mc --seed --dist --spec-loss --spec-rl --mc-dump --progress --analyse --sparams --freq --log --parasitics --board --touchstone --touchstone-version --touchstone-ref --plot --smith --spice --format --help
analyse  --type --orient --temperature --loss --power --source --faults --derate --ratings --package --ambient --derating-curve --crest --packages --tolerance --mc --seed --dist --spec-loss --spec-rl --mc-dump --progress --sparams --freq --log --parasitics --board --touchstone --touchstone-version --touchstone-ref --plot --smith --spice --format --help
cascade  --stages --type --split --temperature --series --optimize --neighbours --min-rl --max-loss-error --min-r --max-r --power --source --faults --derate --ratings --package --ambient --derating-curve --crest --packages --tolerance --mc --seed --dist --spec-loss --spec-rl --sparams --freq --log --parasitics --touchstone --touchstone-version --touchstone-ref --spice --format --help
step     --steps --type --through --series --neighbours --min-rl --min-r --max-r --power --source --faults --derate --ratings --package --ambient --derating-curve --crest --packages --tolerance --mc --seed --dist --sparams --freq --parasitics --state --touchstone --touchstone-version --touchstone-ref --spice --format --help
minloss  --format --help
'

# An option and the values it takes: none, a list, "-" for a value to type in, or "FILE" for the
# name of a file to write. A row "subcommand:--option" holds the values of that subcommand's
# option where they differ.
_velt_options='
--type            t pi bt h o l both all
analyse:--type    t pi bt h o l
cascade:--type    t pi bt h o
step:--type       t pi bt h o
--stages          -
--split           equal dissipation
--steps           -
--through         -
--state           -
--loss            -
--orient          1 2
--temperature     -
--series          E3 E6 E12 E24 E48 E96 E192
--optimize        loss match balanced yield
cascade:--optimize  loss match balanced
--neighbours      -
--min-rl          -
--max-loss-error  -
--combine         1 2
--min-r           -
--max-r           -
--stock           FILE
--exclude         -
--power           -
--source          available entering
--faults          -
--derate          -
--ratings         -
--package         0402 0603 0805 1206 axial-1/4W 2512 axial-1W
--ambient         -
--derating-curve  -
--crest           -
--packages        FILE
--max-parts       -
--tolerance       -
--mc              -
--seed            -
--dist            uniform normal
--spec-loss       -
--spec-rl         -
--mc-dump         FILE
--progress
--analyse         exact nearest chosen two_part all
--sparams
--freq            -
--log
--parasitics      none chip0402 chip0603 chip1206 axial package
--board           none fr4-0.2mm fr4-1.6mm
--touchstone      FILE
--touchstone-version  1 2
--touchstone-ref   -
--plot            FILE
--smith           FILE
--spice
--format          text json csv
minloss:--format  text json
--help
--version
'

# Prints the rest of the table line that starts with word $2 in table $1; fails without one.
_velt_row() {
    local name rest
    while read -r name rest; do
        if [[ -n $name && $name == "$2" ]]; then
            printf '%s\n' "$rest"
            return 0
        fi
    done <<<"$1"
    return 1
}

# Prints the first word of each line of table $1.
_velt_names() {
    local name rest
    while read -r name rest; do
        [[ -n $name ]] && printf '%s ' "$name"
    done <<<"$1"
}

_velt() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # bash splits "--type=pi" at "=": the option is the word before the "=".
    if [[ $cur == "=" ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [[ $prev == "=" ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()

    # The subcommand is the first word that is neither an option nor an option's value.
    local i word subcommand='' options values
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == --* ]]; then
            values=$(_velt_row "$_velt_options" "$word") && [[ -n $values ]] &&
                [[ ${COMP_WORDS[i + 1]} != "=" ]] && ((i++))
            continue
        fi
        [[ $word == "=" ]] && { ((i++)); continue; }
        subcommand=$word
        break
    done

    if [[ $prev == --* ]] && { values=$(_velt_row "$_velt_options" "$subcommand:$prev") ||
        values=$(_velt_row "$_velt_options" "$prev"); } && [[ -n $values ]]; then
        if [[ $values == FILE ]]; then
            # Names of files and folders, quoted and with a slash after a folder as readline
            # does; compopt fails outside of a completion (in a test), which changes nothing.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        elif [[ $values != - ]]; then
            mapfile -t COMPREPLY < <(compgen -W "$values" -- "$cur")
        fi
        return 0
    fi

    if [[ -z $subcommand ]]; then
        options="--help --version"
        [[ $cur == -* ]] || options="$(_velt_names "$_velt_subcommands") $options"
    elif options=$(_velt_row "$_velt_subcommands" "$subcommand"); then
        [[ $cur == -* ]] || return 0
    else
        return 0
    fi
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
}

complete -F _velt velt
