#!/usr/bin/env bash
# Every program's manual page renders without a warning from man, has the
# sections a user looks for, and names every option the program's --help
# lists (for aviary-cli, those of every command).
# Usage: man_pages_test.sh BIN_DIR MAN_DIR
set -uo pipefail
bin=$1
man=$2
export LC_ALL=C.UTF-8 MANWIDTH=80 AVIARY_DATA_DIR=$bin QT_QPA_PLATFORM=offscreen
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

declare -A page_text
for program in aviary aviary-cli aviary-devsim aviary-lngtool phrasebook; do
    page=$man/$program.1.gz
    if [ ! -s "$page" ]; then
        fail "$page is missing"
        continue
    fi
    # As lintian checks a page: man's own warnings, and groff's.
    warnings=$(man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program(1) renders with warnings: $warnings"
    text=$(man -l "$page" 2>&1)
    page_text[$program]=$text
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
        grep -q "^$section\$" <<<"$text" || fail "$program(1) has no $section section"
    done
done

# The options a --help text lists: the names at the start of its option lines.
options_in() {
    sed -n 's/^ \{1,4\}\(-[^ ,]*\)\(, \(--[^ ,]*\)\)\{0,1\}.*/\1 \3/p' | tr ' ' '\n' | sed 's/[<=].*//' | grep -- '^-'
}
check_options() {
    local program=$1 help=$2 option
    [ -n "$help" ] || fail "$program printed no help"
    for option in $(options_in <<<"$help"); do
        grep -qe "$option\\b" <<<"${page_text[$program]}" || fail "$program(1) does not name $option"
    done
}
check_options aviary "$("$bin/aviary" --help 2>/dev/null)"
check_options aviary-devsim "$("$bin/aviary-devsim" --help 2>/dev/null)"
check_options aviary-lngtool "$("$bin/aviary-lngtool" --help 2>/dev/null)"
check_options aviary-cli "$("$bin/aviary-cli" --help 2>/dev/null)"
commands=$("$bin/aviary-cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
[ -n "$commands" ] || fail "aviary-cli --help lists no commands"
for command in $commands; do
    grep -q "^   $command\\b" <<<"${page_text[aviary-cli]}" || fail "aviary-cli(1) does not describe $command"
    check_options aviary-cli "$("$bin/aviary-cli" help "$command")"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures manual page check(s) failed"
    exit 1
fi
echo "manual pages render and name every option"
