#!/bin/bash
# A program's manual page says what its --help says: the same options, the
# same exit statuses, every variable of the environment that --help names,
# and for a program of commands the same commands, each with the options of
# its own --help.
#
#   manual_test.sh PROGRAM MANUAL_PAGE
set -euo pipefail
program=$1 manual=$2

fail() { echo "FAILED: $*" >&2; exit 1; }

# The lines of a section of a --help ("Options:") up to the next empty one.
help_section() { sed -n "/^$2:\$/,/^\$/p" <<<"$1"; }
# The options a section of a --help lists, one a line, sorted.
help_options() { help_section "$1" Options | grep -oE '^  [-,a-z]+' | tr ',' '\n' | tr -d ' ' | sort; }
# The .TP entries of a section of the manual page (.SH OPTIONS), their
# escapes undone.
manual_section() {
  sed -n "/^\\.SH $1\$/,/^\\.SH /p" "$manual" | sed -n '/^\.TP$/{n;p}' | sed 's/\\-/-/g'
}
# The options named in lines of the manual page, one a line, sorted.
named_options() { grep -oE '(^| |")--?[a-z-]+' | tr -d ' "' | sort || true; }
# Fails unless the two lists of $what are the same.
same() {
  [ "$2" = "$3" ] || fail "$1 of --help and of the manual page differ:
$(diff <(echo "$2") <(echo "$3"))"
}

help=$("$program" --help)
same options "$(help_options "$help")" "$(manual_section OPTIONS | named_options)"

help_statuses=$(help_section "$help" "Exit statuses" | grep -oE '^  [0-9][0-9+N]*' | tr -d ' ' | sort)
same "exit statuses" "$help_statuses" "$(manual_section "EXIT STATUS" | awk '{print $2}' | sort)"

manual_environment=$(manual_section ENVIRONMENT)
for variable in $(help_section "$help" Environment | grep -oE '^  [A-Z_]+'); do
  grep -qx "\.B $variable" <<<"$manual_environment" || fail "the manual page lacks $variable"
done

# A command's entry begins with its name, its options after it.
commands=$(help_section "$help" Subcommands | { grep -oE '^  [a-z]+' || true; } | tr -d ' ' | sort)
entries=$(manual_section COMMANDS)
same commands "$commands" "$(sed -E 's/^\.[A-Z]+ "?([a-z]+).*/\1/' <<<"$entries" | sed '/^$/d' | sort)"
for command in $commands; do
  own=$(help_options "$("$program" "$command" --help)" | grep -vxE -- '-h|--help' || true)
  same "options of $command" "$own" \
    "$(grep -E "^\.[A-Z]+ \"?$command\b" <<<"$entries" | named_options)"
done
echo "options: $(help_options "$help" | tr '\n' ' ')"
if [ -n "$commands" ]; then echo "commands: $(tr '\n' ' ' <<<"$commands")"; fi
