#!/usr/bin/env bash
# The bash completion of karometto-cli: commands, view modes, file names, and for every
# command each option that its own help lists.
#   CompletionTest.sh KAROMETTO_CLI COMPLETION_SCRIPT
set -uo pipefail
cli=$1
source "$2"
failures=0

# completions WORD...: what the completion offers after the words, the last being the one
# completed; one per line, sorted.
completions() {
  COMP_WORDS=(karometto-cli "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _karometto_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
  local what=$1 got=$2 want=$3
  if [ "$got" != "$want" ]; then
    echo "FAILED: $what"
    echo "  got:  $(echo $got)"
    echo "  want: $(echo $want)"
    failures=$((failures + 1))
  fi
}

expect "commands starting with d" "$(completions d)" "$(printf 'diff\ndot\ndump\n')"
expect "help takes a command" "$(completions help v)" "view"
expect "view modes" "$(completions view --mode '')" \
       "$(printf '%s\n' binary crystal dot dump plain text)"
expect "view modes after -m" "$(completions view -m d)" "$(printf 'dot\ndump\n')"
expect "no completion for a value" "$(completions dump --skip '')" ""
expect "-c takes a value in add" "$(completions add -c '')" ""

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
touch "$folder/Ormel.dat" "$folder/other.bin"
expect "file names" "$(completions ls "$folder/O")" "$folder/Ormel.dat"
expect "file names after options" "$(completions find --count "$folder/Or")" "$folder/Ormel.dat"
expect "no file name for an index" "$(completions cat "$folder/Ormel.dat" "$folder/O")" ""
expect "no file name for a pattern" "$(completions find "$folder/Ormel.dat" "$folder/O")" ""
expect "no file name for a comment" "$(completions comment F 0 "$folder/O")" ""
expect "a file name after the index" "$(completions export F 0 "$folder/O")" "$folder/Ormel.dat"
expect "after an option and its value" "$(completions rm --wait 3 F "$folder/O")" ""
expect "an index after -1" "$(completions view F -1)" ""
expect "an option that takes a value ends in =" "$(completions view --mo)" "--mode="
expect "view modes after --mode=" "$(completions view --mode = d)" "$(printf 'dot\ndump\n')"
expect "view modes right after --mode=" "$(completions view --mode =)" \
       "$(printf '%s\n' binary crystal dot dump plain text)"
expect "dump formats" "$(completions undump --from x)" "$(printf 'xxd\nxxd-p\n')"
expect "short options" "$(completions view -)" \
       "$(printf '%s\n' --help --list-form --mode= --raw --utf8 -h -l -m -r -u | sort)"
expect "commands and main options" "$(completions -)" "$(printf '%s\n' --help --version -V -h | sort)"

# Every option that a command's help names is offered, and nothing else.
for command in dump undump text untext dot plain ls cat view find add rm export import comment mv diff; do
  listed=$("$cli" "$command" --help | grep -o -- '--[a-z0-9][a-z0-9-]*' | sort -u)
  expect "the options of $command" "$(completions "$command" -- | tr -d =)" "$listed"
done

[ "$failures" -eq 0 ] && echo "all completions as expected"
exit $((failures > 0))
