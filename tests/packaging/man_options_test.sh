#!/usr/bin/env bash
# Checks that a manual page and the tool's --help describe the same options and commands.
# Arguments: the page's roff source, then the tool (a path to the built program).
#
# From --help (the tool's, and `TOOL COMMAND --help` of each command it lists under
# "Commands:"): every word that starts with - or -- after a blank, '[', '|', '(' or ','.
# From the page: the heading line of every .TP paragraph in OPTIONS and COMMANDS; its options
# are the \- words on it, and in COMMANDS a heading whose first bold word is no option names a
# command. An option or command one side has and the other lacks fails the test.
set -uo pipefail
page=$1
tool=$2
name=$(basename "$tool")

help_text=$("$tool" --help) || { echo "FAIL: $name --help ended with status $?"; exit 1; }
commands_in_help=$(printf '%s\n' "$help_text" |
  awk '/^Commands:/ { inside = 1; next } /^[^ ]/ { inside = 0 }
       inside && /^  [a-z]/ { print $1 }' | sort -u)
for command in $commands_in_help; do
  command_help=$("$tool" "$command" --help) ||
    { echo "FAIL: $name $command --help ended with status $?"; exit 1; }
  help_text+=$'\n'"$command_help"
done
options_in_help=$(printf '%s\n' "$help_text" |
  grep -oE '(^|[][ |(,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ |(,]//' | sort -u)

# The heading lines of .TP paragraphs, each prefixed with its section's name.
headings=$(awk '/^\.SH / { section = $2; next }
                taken == 1 { print section "\t" $0; taken = 0 }
                /^\.TP/ { taken = 1 }' "$page")
options_in_page=$(printf '%s\n' "$headings" | awk -F'\t' '$1 == "OPTIONS" || $1 == "COMMANDS"' |
  cut -f2- | grep -oE '\\-(\\-)?[A-Za-z][A-Za-z0-9-]*' | sed 's/\\//g' | sort -u)
commands_in_page=$(printf '%s\n' "$headings" | awk -F'\t' '$1 == "COMMANDS" { print $2 }' |
  sed -nE 's/^\.B[IR]* +"?([a-z][a-z-]*).*/\1/p' | sort -u)

failed=0
report() { # report WHAT ONLY_IN_HELP ONLY_IN_PAGE
  local item
  for item in $2; do echo "FAIL: $name: $1 $item is in --help but not in $(basename "$page")"; failed=1; done
  for item in $3; do echo "FAIL: $name: $1 $item is in $(basename "$page") but not in --help"; failed=1; done
}
report option "$(comm -23 <(echo "$options_in_help") <(echo "$options_in_page"))" \
  "$(comm -13 <(echo "$options_in_help") <(echo "$options_in_page"))"
report command "$(comm -23 <(echo "$commands_in_help") <(echo "$commands_in_page"))" \
  "$(comm -13 <(echo "$commands_in_help") <(echo "$commands_in_page"))"

if [ -z "$options_in_help" ]; then
  echo "FAIL: $name: no option found in --help"
  failed=1
fi
[ $failed -eq 0 ] && echo "$name: options $(echo $options_in_page); commands $(echo $commands_in_page)"
exit $failed
