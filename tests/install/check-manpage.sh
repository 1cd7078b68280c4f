#!/usr/bin/env bash
# The manual page covers the command line: every subcommand and every option `tavilo --help`
# names is in it, so the two cannot drift apart.
# Usage: check-manpage.sh TAVILO MANPAGE
set -euo pipefail

help=$("$1" --help)
page=$(sed -e 's/\\-/-/g' "$2")
problems=0
# Subcommands: the word after "tavilo" on the usage lines; options: every --word anywhere.
for word in $(printf '%s\n' "$help" | sed -n 's/^ *\(Usage: \)\{0,1\}tavilo \([a-z][a-z]*\).*/\2/p' | sort -u) \
            $(printf '%s\n' "$help" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  if ! grep -q -- "$word" <<<"$page"; then
    echo "check-manpage: '$word' is in tavilo --help but not in the manual page"
    problems=$((problems + 1))
  fi
done
[[ $problems -eq 0 ]] && echo "check-manpage: every subcommand and option of --help is in the manual page"
exit $(( problems > 0 ))
