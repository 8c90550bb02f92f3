#!/usr/bin/env bash
# Checks that a bash completion offers every option and command the tool's --help names.
# Arguments: the completion file, then the tool (a path to the built program).
#
# Options and commands are read from --help as man_options_test.sh reads them (the tool's own
# and each listed command's); each must be a word of the completion file. Words the completion
# offers beyond --help (such as suggested values) are not checked.
set -uo pipefail
completion=$1
tool=$2
name=$(basename "$tool")

help_text=$("$tool" --help) || { echo "FAIL: $name --help ended with status $?"; exit 1; }
commands=$(printf '%s\n' "$help_text" |
  awk '/^Commands:/ { inside = 1; next } /^[^ ]/ { inside = 0 }
       inside && /^  [a-z]/ { print $1 }' | sort -u)
for command in $commands; do
  command_help=$("$tool" "$command" --help) ||
    { echo "FAIL: $name $command --help ended with status $?"; exit 1; }
  help_text+=$'\n'"$command_help"
done
options=$(printf '%s\n' "$help_text" |
  grep -oE '(^|[][ |(,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[][ |(,]//' | sort -u)

# The completion's words: split at blanks, quotes, parentheses and '|' (case patterns).
words=$(tr -s ' \t"()|;' '\n' <"$completion" | sort -u)
failed=0
for item in $options $commands; do
  if ! grep -qxF -e "$item" <<<"$words"; then
    echo "FAIL: $name: $item is in --help but not offered by $(basename "$completion")"
    failed=1
  fi
done
[ -n "$options" ] || { echo "FAIL: $name: no option found in --help"; failed=1; }
[ $failed -eq 0 ] && echo "$name: completion offers $(echo $options $commands)"
exit $failed
