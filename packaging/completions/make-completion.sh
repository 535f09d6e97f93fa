#!/bin/sh
# Writes the completion of zorella-gen for the shell $1 (bash, zsh or fish)
# from its help text, read on standard input ("zorella-gen --help"), so that
# every shell offers exactly the options the help text lists: an option line
# is "  --name ARG   description" (or "  -n, --name ..."; the description may
# start on the next line). An option whose argument is a PATH or a FILE
# completes file names; one with another argument (a number, a code)
# completes nothing; the others take no argument. "--" ends the options.
# MODES (zorella-gen.modes) names options after which only some others are
# offered, VALUES (zorella-gen.values) the words an option's argument may be.
# Usage: zorella-gen --help | sh make-completion.sh SHELL MODES VALUES >FILE
set -eu
shell=$1
modes=$2
values=$3

# One line per option: name, argument (empty: none) and description, joined
# by the unit separator (a tab, being blank, would join empty fields).
options=$(awk '
  function flush() {
    if (names == "") return
    n = split(names, items, /, /)
    sub(/;.*/, "", text)
    if (length(text) > 72) { text = substr(text, 1, 69); sub(/ [^ ]*$/, "", text); text = text "..." }
    for (i = 1; i <= n; i++) {
      m = split(items[i], words, / +/)
      name = words[1]
      if (name !~ /^(-[A-Za-z0-9]|--[a-z0-9][a-z0-9-]*)$/ || seen[name]++) continue
      argument = (m > 1) ? words[2] : ""
      printf "%s\037%s\037%s\n", name, argument, text
    }
    names = ""
  }
  /^  -/ {
    flush()
    line = substr($0, 3)
    if (match(line, /  +/)) {
      names = substr(line, 1, RSTART - 1)
      text = substr(line, RSTART + RLENGTH)
    } else {
      names = line
      text = ""
    }
    next
  }
  /^    +[^ ]/ && names != "" {
    sub(/^ +/, "")
    text = (text == "") ? $0 : text " " $0
    next
  }
  { flush() }
  END { flush() }')
[ -n "$options" ] || { echo "make-completion.sh: no options in the help text" >&2; exit 1; }

us=$(printf '\037')
names=$(printf '%s\n' "$options" | cut -d "$us" -f1)
# The modes: "OPTION ALLOWED..." per line, each name one of the help text's.
mode_lines=$(grep -v '^#' "$modes" | grep . || true)
for name in $mode_lines; do
  printf '%s\n' "$names" | grep -qxF -e "$name" ||
    { echo "make-completion.sh: $modes names $name, which --help does not list" >&2; exit 1; }
done
value_lines=$(grep -v '^#' "$values" | grep . || true)
for name in $(printf '%s\n' "$value_lines" | cut -d ' ' -f1); do
  printf '%s\n' "$names" | grep -qxF -e "$name" ||
    { echo "make-completion.sh: $values names $name, which --help does not list" >&2; exit 1; }
done
# Prints the words the argument of the option $1 may be, on one line.
words_of() {
  printf '%s\n' "$value_lines" | awk -v name="$1" '$1 == name { $1 = ""; sub(/^ /, ""); print }'
}
# Prints the options that a mode $1 leaves out.
left_out() {
  allowed=$(printf '%s\n' "$mode_lines" | awk -v mode="$1" '$1 == mode { for (i = 2; i <= NF; i++) print $i }')
  printf '%s\n' "$names" | while read -r name; do
    [ "$name" = "$1" ] && continue
    printf '%s\n' "$allowed" | grep -qxF -e "$name" || printf '%s\n' "$name"
  done
}
mode_names=$(printf '%s\n' "$mode_lines" | cut -d ' ' -f1)
# Prints the options whose argument is of the kind $1: file, value or none.
of_kind() {
  printf '%s\n' "$options" | while IFS=$us read -r name argument text; do
    case $argument in
      PATH | FILE) kind=file ;;
      "") kind=none ;;
      *) kind=value ;;
    esac
    [ "$kind" = value ] && [ -n "$(words_of "$name")" ] && kind=words
    [ "$kind" = "$1" ] && printf '%s\n' "$name"
  done
}
joined() { paste -sd "$1" -; }

case $shell in
  bash)
    cat <<END
# bash completion for zorella-gen                          -*- shell-script -*-
# Made from "zorella-gen --help": the options it lists, file names after an
# option that takes a path.

_zorella_gen()
{
    local cur prev words cword split
    _init_completion -s || return

    case \$prev in
        $(of_kind file | joined '|' | sed 's/|/ | /g'))
            _filedir
            return
            ;;
$(for name in $(of_kind words); do
  printf '        %s)\n            COMPREPLY=($(compgen -W "%s" -- "$cur"))\n            return\n            ;;\n' \
    "$name" "$(words_of "$name")"
done)
        $(of_kind value | joined '|' | sed 's/|/ | /g'))
            return
            ;;
    esac

    \$split && return

    # "--" ends the options, and the program takes no other arguments.
    local i mode=""
    for ((i = 1; i < cword; i++)); do
        [[ \${words[i]} == -- ]] && return
        case \${words[i]} in
$(for mode in $mode_names; do
  printf '            %s | %s=*) mode=%s ;;\n' "$mode" "$mode" "$mode"
done)
        esac
    done

    if [[ -z \$cur || \$cur == -* ]]; then
        local opts="$(printf '%s\n' "$names" | joined ' ')"
        # The options that go with a mode, once it is given.
$(for mode in $mode_names; do
  allowed=$(printf '%s\n' "$mode_lines" | awk -v mode="$mode" '$1 == mode { $1 = ""; sub(/^ /, ""); print }')
  printf '        [[ $mode == %s ]] && opts="%s"\n' "$mode" "$allowed"
done)
        COMPREPLY=(\$(compgen -W "\$opts" -- "\$cur"))
    fi
} &&
    complete -F _zorella_gen zorella-gen

# ex: filetype=sh
END
    ;;
  zsh)
    echo '#compdef zorella-gen'
    echo '# zsh completion for zorella-gen, made from "zorella-gen --help".'
    echo '_arguments -s -S \'
    printf '%s\n' "$options" | while IFS=$us read -r name argument text; do
      text=$(printf '%s' "$text" | sed -e 's/[]:[\\]/\\&/g' -e "s/'/'\\\\''/g")
      # A mode excludes the options that do not go with it.
      excluded=""
      printf '%s\n' "$mode_names" | grep -qxF -e "$name" && excluded="($(left_out "$name" | joined ' '))"
      case $argument in
        PATH | FILE) printf "  '%s%s=[%s]:%s:_files' \\\\\n" "$excluded" "$name" "$text" "$argument" ;;
        "") printf "  '%s%s[%s]' \\\\\n" "$excluded" "$name" "$text" ;;
        *)
          # The words to offer, or a blank: nothing to offer.
          action=" "
          words=$(words_of "$name")
          [ -n "$words" ] && action="($words)"
          printf "  '%s%s=[%s]:%s:%s' \\\\\n" "$excluded" "$name" "$text" "$argument" "$action"
          ;;
      esac
    done
    echo '  && return 0'
    ;;
  fish)
    echo '# fish completion for zorella-gen, made from "zorella-gen --help".'
    echo '# The program takes no other arguments than options: no file names.'
    echo 'complete -c zorella-gen -f'
    printf '%s\n' "$options" | while IFS=$us read -r name argument text; do
      text=$(printf '%s' "$text" | sed -e "s/[\\\\']/\\\\&/g")
      case $name in
        --*) flag="-l ${name#--}" ;;
        *) flag="-s ${name#-}" ;;
      esac
      # Not offered once a mode it does not go with is on the line; a mode
      # itself not again, but its argument is completed after it.
      for mode in $mode_names; do
        if [ "$name" = "$mode" ]; then
          flag="$flag -n 'not __fish_seen_argument -l ${mode#--}; or test (commandline -opc)[-1] = $mode'"
        elif left_out "$mode" | grep -qxF -e "$name"; then
          flag="$flag -n 'not __fish_seen_argument -l ${mode#--}'"
        fi
      done
      case $argument in
        PATH | FILE) printf "complete -c zorella-gen %s -r -F -d '%s'\n" "$flag" "$text" ;;
        "") printf "complete -c zorella-gen %s -d '%s'\n" "$flag" "$text" ;;
        *)
          words=$(words_of "$name")
          [ -n "$words" ] && flag="$flag -a '$words'"
          printf "complete -c zorella-gen %s -x -d '%s'\n" "$flag" "$text"
          ;;
      esac
    done
    ;;
  *)
    echo "make-completion.sh: no completion for the shell \"$shell\" (bash, zsh, fish)" >&2
    exit 2
    ;;
esac
