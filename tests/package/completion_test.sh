#!/usr/bin/env bash
# The bash completion of aviary-cli against the built program: commands,
# options and models as its --help has them, ports (the stored one and the
# recent-network-ports hook) and files. Run once on its own and once under
# bash-completion when that is installed.
# Usage: completion_test.sh BIN_DIR COMPLETION_FILE
set -uo pipefail
bin=$1
completion=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C PATH="$bin:$PATH" HOME=$work XDG_CONFIG_HOME=$work/config AVIARY_DATA_DIR=$bin
mkdir -p "$XDG_CONFIG_HOME/Norvane"
# Network ports as Aviary remembers them (QSettings' list form).
printf '[General]\nCOM=/dev/ttyWRONG\n\n[1.0]\nCOM=/dev/ttyUSB7\nLanguage=English\nNetwork%%20Ports=rfc2217://127.0.0.1:4001, tcp://[::1]:4002\n' \
    >"$XDG_CONFIG_HOME/Norvane/Configuration.conf"
touch "$work/lark.ncfg" "$work/lark.json"

run_checks() {
    # What completing the words (the last one partly typed) offers, sorted.
    offered() {
        COMP_WORDS=("$@")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        COMPREPLY=()
        _aviary_cli
        printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
    }
    failures=0
    expect() {
        local want=$1 got
        shift
        got=$(offered "$@")
        if [[ $got != "$want" ]]; then
            echo "FAIL ($mode): '$*' offered '$got', wanted '$want'"
            failures=$((failures + 1))
        fi
    }
    expect "read report" aviary-cli re
    expect "--help --version" aviary-cli --
    expect "--help --version clock decode defaults diff encode ports read report update write" aviary-cli ""
    expect "finch heron3 lark osprey plover" aviary-cli read --model ""
    expect "heron3 osprey" aviary-cli clock --model ""
    expect "finch finchv2" aviary-cli update --model fi
    expect "--verbose --verify" aviary-cli write --model lark --ver
    expect "--progress" aviary-cli update --pro
    expect "get set" aviary-cli clock ""
    expect "get" aviary-cli clock --model heron3 --port /dev/ttyUSB0 g
    expect "" aviary-cli clock set --model heron3 ""
    expect "/dev/ttyUSB7" aviary-cli read --port /dev/ttyUSB7
    expect "$work/lark.json $work/lark.ncfg" aviary-cli decode --model lark "$work/lark."
    expect "$work/lark.json $work/lark.ncfg" aviary-cli read -o "$work/lar"
    expect "" aviary-cli read --timeout ""
    # The network ports Aviary remembers.
    expect "rfc2217://127.0.0.1:4001" aviary-cli read --port rfc
    expect "tcp://[::1]:4002" aviary-cli update --port tcp
    # The hook, defined by the user, offers others.
    _aviary_cli_recent_network_ports() { echo "tcp://192.0.2.5:4001"; }
    expect "tcp://192.0.2.5:4001" aviary-cli write --port tcp
    return "$failures"
}

total=0
mode=plain
(source "$completion" && run_checks) || total=$((total + $?))
for lib in /usr/share/bash-completion/bash_completion; do
    [ -r "$lib" ] || continue
    mode=bash-completion
    (source "$lib" && source "$completion" && run_checks) || total=$((total + $?))
done
if [ "$total" -ne 0 ]; then
    echo "$total completion check(s) failed"
    exit 1
fi
echo "completion checks passed"
