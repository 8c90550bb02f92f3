#!/bin/bash
# Runs the bash completions of the three tools on partly typed command lines and checks what they
# offer. Arguments: the completions folder and the folder holding the built tressel-bus.
set -u
completions=$1
PATH=$2:$PATH
failed=0

# expect "WORDS..." "OFFERED": completes the last of WORDS and compares the sorted offers.
expect() {
    local line=$1 want=$2 got
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')"
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//')
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' offers '$got', expected '$want'"
        failed=1
    fi
}

for tool in tressel-sensor tressel-tag tressel-bus; do
    # shellcheck disable=SC1090
    source "$completions/$tool" || { echo "FAIL: $tool does not load"; failed=1; }
done

expect "tressel-sensor --no" "--no-history"
expect "tressel-sensor --h" "--headless --help --history --http"
expect "tressel-sensor --port 2" "2,9"
expect "tressel-tag " "--help --version build check list name source walk"
expect "tressel-tag check x.tagd --n" "--network"
expect "tressel-tag build x.txt -" "--help --version -o"
expect "tressel-bus r" "raw read run"
expect "tressel-bus search -" "--all --help --version"
expect "tressel-bus read D6000000004711A2 --unit " "C F K"
expect "tressel-bus read D6000000004711A2 --j" "--json"
expect "tressel-bus run Temp" "TemperatureScript"
expect "tressel-bus run CountScript TsNet" "TsNetAddress="
expect "tressel-sensor --se" "--serial"
expect "tressel-bus --s" "--serial"
expect "tressel-bus --serial /dev/ttyUSB0 se" "search serve-serial"
expect "tressel-bus --serial /dev/ttyUSB0 search -" "--all --help --version"
expect "tressel-bus serve-serial x.toml --n" "--no-pullup"
expect "tressel-bus doctor --p" "--passes"
expect "tressel-bus d" "doctor"
exit $failed
