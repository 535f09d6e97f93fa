#!/bin/sh
# Runs the examples of the README's "Command-line generator" section as
# written and compares what they print.
#
# Usage: readme_examples.sh README.md FOLDER-HOLDING-zorella-gen
#
# Every ```sh block of the section is a transcript: a line "$ COMMAND" is a
# command, the lines after it (up to the next command or the end of the
# block) are what it prints, standard output and standard error together.
# Each block runs in a scratch folder of its own, its commands one after the
# other in one folder, with zorella-gen first on the PATH.
#
# A pattern code printed by a command without --pattern is a random draw:
# any valid code matches it, and the code the README shows for it stands for
# the one drawn in the rest of its block (so "--pattern CODE" repeats that
# draw). Every other line must match exactly.
set -eu
readme=$1
bin=$(cd "$2" && pwd)
[ -x "$bin/zorella-gen" ] || { echo "no zorella-gen in $bin" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/readme_examples_XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

# Splits the section into work/B/C.cmd and work/B/C.out (block B, command C).
awk -v work="$work" '
  /^## / { in_section = ($0 == "## Command-line generator"); next }
  !in_section { next }
  /^```sh$/ { block++; command = 0; in_block = 1; system("mkdir " work "/" block); next }
  /^```/ && in_block { in_block = 0; next }
  !in_block { next }
  /^\$ / {
    command++
    base = work "/" block "/" sprintf("%03d", command)
    printf "%s\n", substr($0, 3) > (base ".cmd"); close(base ".cmd")
    printf "" > (base ".out"); close(base ".out")
    next
  }
  command == 0 { print "block " block " does not start with a command" > "/dev/stderr"; exit 1 }
  { print >> (base ".out"); close(base ".out") }
' "$readme"

code='^[0-3],[0-3],[0-3],([0-9]|[1-4][0-9]|5[0-8]),[0-2],[0-2],[0-2]$'
blocks=0
commands=0
failed=0
for block in "$work"/*/; do
  [ -d "$block" ] || continue
  blocks=$((blocks + 1))
  scratch=$block/scratch
  mkdir "$scratch"
  : >"$block/draws"  # lines "README-CODE DRAWN-CODE"
  for command_file in "$block"/*.cmd; do
    commands=$((commands + 1))
    expected=${command_file%.cmd}.expected
    actual=${command_file%.cmd}.actual
    command=$(cat "$command_file")
    # The README's codes of earlier draws stand for the drawn ones, in the
    # command and in what it prints.
    cp "${command_file%.cmd}.out" "$expected"
    while read -r shown drawn; do
      command=$(printf '%s\n' "$command" | sed "s/$shown/$drawn/g")
      sed "s/$shown/$drawn/g" "$expected" >"$expected.new" && mv "$expected.new" "$expected"
    done <"$block/draws"
    random=1
    case $command in *--pattern*) random=0 ;; esac
    (cd "$scratch" && PATH="$bin:$PATH" sh -c "$command") >"$actual" 2>&1 </dev/null || true
    if ! awk -v random="$random" -v code="$code" -v draws="$block/draws" '
      NR == FNR { want[++n] = $0; next }
      { got[++m] = $0 }
      END {
        if (n != m) { printf "%d lines instead of %d\n", m, n > "/dev/stderr"; exit 1 }
        for (i = 1; i <= n; i++) {
          if (random && want[i] ~ code && got[i] ~ code) {
            printf "%s %s\n", want[i], got[i] >> draws
            continue
          }
          if (want[i] != got[i]) { printf "line %d differs\n", i > "/dev/stderr"; exit 1 }
        }
      }' "$expected" "$actual"; then
      failed=$((failed + 1))
      echo "README example failed: \$ $(cat "$command_file")" >&2
      echo "--- the README shows:" >&2
      cat "$expected" >&2
      echo "--- it printed:" >&2
      cat "$actual" >&2
    fi
  done
done
[ "$commands" -gt 0 ] || { echo "no examples found in $readme" >&2; exit 1; }
[ "$failed" -eq 0 ] || exit 1
echo "README: $commands commands in $blocks blocks print what the README shows"
