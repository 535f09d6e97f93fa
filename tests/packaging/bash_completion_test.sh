#!/bin/bash
# Loads bash-completion and the completion of zorella-gen ($1) into this
# shell and completes the command lines of the table $2 as bash would after a
# Tab, each against the replies expected.
set -u
completion=$1
cases=$2
bash_completion=${BASH_COMPLETION:-/usr/share/bash-completion/bash_completion}
[[ -f $bash_completion ]] || { echo "bash-completion is not installed ($bash_completion)" >&2; exit 1; }
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion"
function=$(complete -p zorella-gen 2>/dev/null | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[[ -n $function ]] || { echo "no completion is registered for zorella-gen" >&2; exit 1; }

# File names are completed in a folder of known entries.
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir pictures
touch phone.GIF tune.mid

# Completes the line "$1" with the cursor at its end (the line is split into
# words as bash splits it, '=' being a word of its own) and prints the
# sorted replies on one line.
complete_line() {
  local line=$1
  local -a words
  read -r -a words <<<"${line//=/ = }"
  [[ $line == *" " ]] && words+=("")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  "$function" zorella-gen "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -
}

fail=0
# name | command line | expected replies (the table shared by every shell)
while IFS='|' read -r name line expected; do
  [[ -z $name || $name == \#* ]] && continue
  got=$(complete_line "$line")
  if [[ $got == "$expected" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: '$line' completes to '$got', expected '$expected'" >&2
    fail=1
  fi
done <"$cases"
exit $fail
