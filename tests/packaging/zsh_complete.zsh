#!/bin/zsh -f
# Prints, one per line, what an interactive zsh with compinit offers after a
# Tab at the end of the command line $2, with the completion file $1 on its
# fpath. The zsh runs on a pseudo-terminal of its own (zsh/zpty); its
# compadd is wrapped so that every match it is given is printed, and the
# completion ends the shell once its matches are in.
emulate -L zsh
zmodload zsh/zpty || exit 2
completion=$1
line=$2
work=$(mktemp -d) || exit 2
trap 'zpty -d shell 2>/dev/null; rm -rf $work' EXIT
cp $completion $work/_${completion:t} || exit 2

# The setup goes through a file: the terminal echoes what is typed, and a
# marker typed into the shell would be read back as if printed.
cat >$work/setup.zsh <<SETUP
PS1='' PS2='' RPS1=''
fpath=($work \$fpath)
autoload -Uz compinit && compinit -u -D
zstyle ':completion:*' list-grouped false
zstyle ':completion:*' insert-tab false
bindkey '^I' complete-word
compadd() {
  # Calls that only ask (-O, -A, -D) are compadd's own business.
  if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then
    builtin compadd "\$@"
    return
  fi
  local -a hits
  builtin compadd -A hits "\$@"
  local hit
  for hit in \$hits; do print -r -- "zorella-match:\$hit"; done
  builtin compadd "\$@"
}
finish() { print -r -- "zorella-""done"; exit 0 }
comppostfuncs=(finish)
print -r -- "zorella-""ready"
SETUP

zpty shell env -i HOME=$work TERM=dumb PATH=$PATH zsh -f -i || exit 2
zpty -w shell "source $work/setup.zsh"
local out
while zpty -r shell out; do
  [[ $out == *zorella-ready* ]] && break
done
zpty -n -w shell "$line"$'\t'
while zpty -r shell out; do
  out=${out%$'\r'}
  out=${out%$'\n'}
  out=${out%$'\r'}
  # A line may start with what the shell wrote before it (the echo of the
  # command line, with no line feed of its own).
  [[ $out == *zorella-match:* ]] && print -r -- ${out#*zorella-match:}
  [[ $out == *zorella-done* ]] && exit 0
done
exit 1
