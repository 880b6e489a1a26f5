#!/bin/sh
# The manual page made from tessivane-cli's --help: groff reads it without a warning, every entry
# of every command's help (options, positionals, defaults) stands in that command's part of the
# page, and the version, the exit codes and the examples are there as the help prints them.
#   make_manpage_test.sh <tessivane-cli> <tessivane-cli.1>
set -eu
cli=$1
page=$2
fail() {
    echo "make_manpage_test: $*" >&2
    exit 1
}

warnings=$(groff -man -Tascii -ww -z "$page" 2>&1) || fail "groff cannot read $page: $warnings"
[ -z "$warnings" ] || fail "groff warns about $page: $warnings"
text=$(groff -man -Tascii -P-cbou "$page" | sed 's/[[:space:]]*$//')

# The part of the page about one command: from its heading to the next heading.
section() {
    printf '%s\n' "$text" | awk -v name="$1" '
        $0 == "   " name { inside = 1; next }
        inside && /^(   )?[^ ]/ { exit }
        inside { print }'
}

# Every word an entry of `help` starts with ("-h,--help" is two), and every default it shows.
entries() {
    printf '%s\n' "$1" | awk '
        /^Examples:/ { skip = 1 } /^$/ { skip = 0 }
        !skip && /^  [^ ]/ {
            split($1, names, ","); for (i in names) print names[i]
            for (i = 2; i <= NF; i++) if (index($i, "=")) print substr($i, index($i, "=") + 1)
        }'
}

check_entries() {
    for word in $(entries "$2"); do
        printf '%s\n' "$3" | grep -qF -- "$word" || fail "$1: \"$word\" is not in its part of the page"
    done
}

top=$("$cli" --help)
check_entries "tessivane-cli" "$top" "$text"
commands=$(printf '%s\n' "$top" | awk '/^Subcommands:/ { on = 1; next } /^$/ { on = 0 } on { print $1 }')
[ -n "$commands" ] || fail "no commands under Subcommands: in the help"
for command in $commands; do
    part=$(section "$command")
    [ -n "$part" ] || fail "the page has no part for the command $command"
    check_entries "$command" "$("$cli" "$command" --help)" "$part"
done

version=$("$cli" --version)
printf '%s\n' "$text" | grep -qF "$version" || fail "the page does not name \"$version\""
codes=$(printf '%s\n' "$text" | awk '/^EXIT STATUS/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF')
for item in $(printf '%s\n' "$top" | sed -n 's/^Exit status: //p' | sed 's/\.$//; s/, /\n/g' |
    sed 's/ /_/g'); do
    code=${item%%_*}
    meaning=$(printf '%s' "${item#*_}" | sed 's/_/ /g')
    printf '%s\n' "$codes" | grep -qE "^ +$code +$meaning\$" || fail "EXIT STATUS lacks \"$code $meaning\""
done
printf '%s\n' "$top" | sed -n '/^Examples:/,/^$/p' | sed '1d; /^$/d; s/^  //' | while IFS= read -r line; do
    printf '%s\n' "$text" | grep -qF -- "$line" || fail "the example \"$line\" is not in the page"
done
