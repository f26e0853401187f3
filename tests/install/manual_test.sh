#!/bin/bash
# The manual page says what consulta --help says: the same options, the same
# exit statuses, and every variable of the environment that --help names.
#
#   manual_test.sh CONSULTA MANUAL_PAGE
set -euo pipefail
consulta=$1 manual=$2

fail() { echo "FAILED: $*" >&2; exit 1; }

help=$("$consulta" --help)
# The lines of a section of --help ("Options:") up to the next empty one.
help_section() { sed -n "/^$1:\$/,/^\$/p" <<<"$help"; }
# The .TP entries of a section of the manual page (.SH OPTIONS), their
# escapes undone.
manual_section() {
  sed -n "/^\\.SH $1\$/,/^\\.SH /p" "$manual" | sed -n '/^\.TP$/{n;p}' | sed 's/\\-/-/g'
}

help_options=$(help_section Options | grep -oE '^  [-,a-z]+' | tr ',' '\n' | tr -d ' ' | sort)
manual_options=$(manual_section OPTIONS | grep -oE '(^| )--?[a-z-]+' | tr -d ' ' | sort)
[ "$help_options" = "$manual_options" ] ||
  fail "options of --help and of the manual page differ:
$(diff <(echo "$help_options") <(echo "$manual_options"))"

help_statuses=$(help_section "Exit statuses" | grep -oE '^  [0-9][0-9+N]*' | tr -d ' ' | sort)
manual_statuses=$(manual_section "EXIT STATUS" | awk '{print $2}' | sort)
[ "$help_statuses" = "$manual_statuses" ] ||
  fail "exit statuses of --help and of the manual page differ:
$(diff <(echo "$help_statuses") <(echo "$manual_statuses"))"

manual_environment=$(manual_section ENVIRONMENT)
for variable in $(help_section Environment | grep -oE '^  [A-Z_]+'); do
  grep -qx "\.B $variable" <<<"$manual_environment" || fail "the manual page lacks $variable"
done
echo "options: $(echo "$help_options" | tr '\n' ' ')"
