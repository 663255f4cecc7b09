#!/usr/bin/env bash
# The Debian package as cpack builds it, in a scratch folder: lintian finds
# no error and no warning, and the package holds what a Debian user expects
# (manual pages, completion, metadata, the udev rule where Debian 12 keeps
# them, stripped programs that kept their build id). Skipped (77) without
# lintian.
# Usage: lintian_test.sh CPACK BUILD_DIR WORK_DIR
set -uo pipefail
cpack=$1
build=$2
work=$3
if ! command -v lintian >/dev/null; then
    echo "lintian is not installed: skipped"
    exit 77
fi
rm -rf "$work"
mkdir -p "$work"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB failed"
    exit 1
fi
debs=("$work"/aviary_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || { echo "FAIL: no package in $work"; exit 1; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# lintian refuses nothing as root, but says so; the tags are what count.
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1; then
    fail "lintian:"
    cat "$work/lintian.log"
fi
grep -v '^running with root privileges' "$work/lintian.log" | grep -E '^[EW]: ' && fail "lintian errors or warnings"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/share/doc/aviary/copyright ./usr/share/doc/aviary/changelog.gz \
    ./usr/share/bash-completion/completions/aviary-cli \
    ./usr/share/metainfo/com.norvane.aviary.metainfo.xml ./usr/share/metainfo/com.norvane.phrasebook.metainfo.xml \
    ./usr/share/applications/aviary.desktop ./usr/share/applications/phrasebook.desktop \
    ./lib/udev/rules.d/70-aviary-usb.rules; do
    grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done
programs=$(grep '^\./usr/bin/.' <<<"$contents" | sed 's|.*/||')
[ "$(wc -w <<<"$programs")" -eq 5 ] || fail "the package has the programs: $programs"
mkdir -p "$work/root"
dpkg-deb -x "$deb" "$work/root"
for program in $programs; do
    grep -qxF "./usr/share/man/man1/$program.1.gz" <<<"$contents" || fail "$program has no manual page"
    description=$(file -b "$work/root/usr/bin/$program")
    [[ $description == *"BuildID"* ]] || fail "$program lost its build id: $description"
    [[ $description == *", stripped"* ]] || fail "$program is not stripped: $description"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures package check(s) failed"
    exit 1
fi
echo "$(basename "$deb") passes lintian $(lintian --version | awk '{print $2}')"
