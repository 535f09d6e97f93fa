#!/bin/bash
# Loads bash-completion and the completion of zorella-gen ($1) into this
# shell and completes command lines as bash would after a Tab, each against
# the replies expected.
set -u
completion=$1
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
# name | command line | expected replies
while IFS='|' read -r name line expected; do
  [[ -z $name ]] && continue
  got=$(complete_line "$line")
  if [[ $got == "$expected" ]]; then
    echo "ok   $name"
  else
    echo "FAIL $name: '$line' completes to '$got', expected '$expected'" >&2
    fail=1
  fi
done <<'CASES'
options that share a start|zorella-gen --co|--compact --contrast --count
one option|zorella-gen --q|--quiet
the script outputs|zorella-gen --p|--pattern --print0
the tune option|zorella-gen --mid|--midi
after another option|zorella-gen --carpet --si|--size
no such option|zorella-gen --colour|
a number takes no completion|zorella-gen --count |
a size takes no completion|zorella-gen --size 3|
a size offers the screen|zorella-gen --size s|screen
the formats|zorella-gen --format |gif png
output offers files and folders|zorella-gen --output |phone.GIF pictures tune.mid
output after an equals sign|zorella-gen --output=pi|pictures
midi offers file names|zorella-gen --midi tu|tune.mid
the tune offers its own options only|zorella-gen --midi tune.mid --|--help --instruments --json --print0 --version
nothing after the end of the options|zorella-gen --carpet -- --|
CASES
exit $fail
