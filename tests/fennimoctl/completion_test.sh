#!/bin/bash
# fennimoctl's bash completion, loaded as bash-completion loads it: what it
# offers at each position of a command line.
set -u
script=$1
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || { echo "bash-completion is not installed"; exit 77; }
# shellcheck disable=SC1090
source "$helpers"
source "$script"

failures=0
offers() {  # expected words... -- command line words (the last one is being typed)
    local expected=() line=()
    while [ "$1" != -- ]; do expected+=("$1"); shift; done
    shift
    line=("$@")
    COMP_WORDS=(fennimoctl "${line[@]}")
    COMP_CWORD=${#line[@]}
    COMP_LINE="fennimoctl ${line[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _fennimoctl
    local got="${COMPREPLY[*]}"
    if [ "$got" != "${expected[*]}" ]; then
        echo "FAIL: fennimoctl ${line[*]}| offers '$got', expected '${expected[*]}'"
        failures=$((failures + 1))
    fi
}

offers status -- st
offers status show set -- s
offers --force -- --fo
offers level1 level1-colour -- set 1 level1
offers report-rate -- set 1 rep
offers 125 250 500 1000 -- set 1 report-rate ''
offers 600 -- set 1 level3 6
offers 0 1 2 3 4 5 -- --json set 1 brightness ''
offers 1 2 3 4 5 6 7 -- level ''
offers -- level 3 ''
[ "$failures" -eq 0 ]
