#!/bin/sh
# Completes the command lines of the table $3 in the real shell $1 (zsh or
# fish) with the completion of zorella-gen $2 loaded, as after a Tab, each
# against the replies expected; $4 is the zsh helper that reads what an
# interactive zsh offers.
#   shell_completion_test.sh zsh|fish COMPLETION CASES [ZSH_COMPLETE]
set -u
shell=$1
completion=$2
cases=$3
zsh_complete=${4:-}
command -v "$shell" >/dev/null || { echo "$shell is not installed" >&2; exit 1; }

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir pictures
touch phone.GIF tune.mid

# The replies for the line $1, sorted on one line, each as the bash test
# writes them: no description, a folder without its "/", and for a word
# "--option=value" the value only.
replies() {
  case $shell in
    zsh) zsh -f "$zsh_complete" "$completion" "$1" ;;
    fish) fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completion" "$1" | cut -f1 ;;
  esac | {
    last=${1##* }
    case $last in
      --*=*) sed "s|^${last%%=*}=||" ;;
      *) cat ;;
    esac
  } | sed 's|/$||' | sort | paste -sd ' ' -
}

fail=0
while IFS='|' read -r name line expected; do
  case $name in "" | \#*) continue ;; esac
  got=$(replies "$line")
  if [ "$got" = "$expected" ]; then
    echo "ok   $name"
  else
    echo "FAIL $name: '$line' completes in $shell to '$got', expected '$expected'" >&2
    fail=1
  fi
done <"$cases"
exit $fail
