#!/bin/sh
# check_package.sh CPACK CPACK_CONFIG VERSION UNPACKED
# Makes the Debian package in a temporary folder and checks what it holds,
# what lintian says of it and how its programs were built; leaves it unpacked
# in the folder UNPACKED for the tests that run what it installs.
set -u
cpack=$1
config=$2
version=$3
unpacked=$4
for tool in dpkg-deb:dpkg-dev dpkg-shlibdeps:dpkg-dev lintian:lintian hardening-check:devscripts \
            desktop-file-validate:desktop-file-utils; do
    if ! command -v "${tool%%:*}" >/dev/null; then
        echo "SKIP: ${tool%%:*} not found (Debian package ${tool#*:})"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$unpacked"
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/tarnwick_"$version"_*.deb 2>/dev/null)
[ -f "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no tarnwick_${version}_*.deb"; exit 1; }

# The files, and nothing else.
dpkg-deb -c "$deb" >"$work/contents"
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
cat >"$work/expected" <<LIST
./usr/games/tarnwick
./usr/games/tarnwick-setup
./usr/libexec/tarnwick/start-menu
./usr/libexec/tarnwick/tarnwick-engine
./usr/share/applications/tarnwick.desktop
./usr/share/doc/tarnwick/NOTICE
./usr/share/doc/tarnwick/README.md
./usr/share/doc/tarnwick/changelog.gz
./usr/share/doc/tarnwick/copyright
./usr/share/icons/hicolor/48x48/apps/tarnwick.png
./usr/share/man/man1/tarnwick.1.gz
./usr/share/man/man1/tarnwick-setup.1.gz
LIST
sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/files" || fail "the package's files differ (- expected, + found)"
for program in games/tarnwick games/tarnwick-setup libexec/tarnwick/start-menu libexec/tarnwick/tarnwick-engine; do
    grep -q "^-rwxr-xr-x .* \./usr/$program\$" "$work/contents" || fail "usr/$program is not executable"
done

# What Debian asks of a package, every tag of lintian's pedantic checks, and
# the hardening of the programs.
lintian --pedantic "$deb" >"$work/lintian" 2>&1
if grep -q '^[A-Z]: ' "$work/lintian"; then
    cat "$work/lintian"
    fail "lintian has tags for the package"
fi

# The control fields: dependencies read from the program, the games as
# suggestions.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Section)" = games ] || fail "Section: $(field Section)"
[ "$(field Suggests)" = "dosbox, chocolate-doom, freedoom" ] || fail "Suggests: $(field Suggests)"
for lib in libc6 libsdl2-2.0-0 libpng16-16 libstdc++6; do
    field Depends | tr ',' '\n' | grep -q "^ *$lib " || fail "Depends lacks $lib: $(field Depends)"
done
dpkg-deb -I "$deb" | grep -q '^ Description: ' || fail "no Description"

# Unpacked: the desktop entry names the icon, the icon is a 48x48 PNG, both
# programs answer --version.
dpkg-deb -x "$deb" "$work/root"
grep -qx 'Icon=tarnwick' "$work/root/usr/share/applications/tarnwick.desktop" || fail "the desktop entry names no icon"
grep -qx 'Exec=/usr/libexec/tarnwick/start-menu' "$work/root/usr/share/applications/tarnwick.desktop" ||
    fail "the desktop entry runs no start-menu"
desktop-file-validate "$work/root/usr/share/applications/tarnwick.desktop" || fail "the desktop entry is not valid"
# The programs' sources compiled with the hardening flags.
commands=$(dirname "$config")/compile_commands.json
grep -q '"command":.*/setup/' "$commands" || fail "no compile commands in $commands"
for flag in -fstack-clash-protection -fcf-protection -D_FORTIFY_SOURCE=; do
    if grep '"command":.*/\(launcher\|setup\|platform\|gadgets\)/' "$commands" | grep -v -e "$flag" | grep -q .; then
        fail "the programs are not all compiled with $flag"
    fi
done
# Every check hardening-check makes must pass. Stack clash protection is
# not one: it reports it only when it finds a probing loop, which the code
# needs for frames larger than a few pages (the flag is checked in the
# build's own compile commands above instead).
for program in games/tarnwick games/tarnwick-setup libexec/tarnwick/tarnwick-engine; do
    hardening-check "$work/root/usr/$program" >"$work/hardening" 2>&1 ||
        { cat "$work/hardening"; fail "hardening-check fails $program"; }
    grep -q ': no\b' "$work/hardening" && { cat "$work/hardening"; fail "hardening-check says no for $program"; }
done
header=$(od -An -tx1 -N24 "$work/root/usr/share/icons/hicolor/48x48/apps/tarnwick.png" | tr -d ' \n')
[ "$header" = "89504e470d0a1a0a0000000d494844520000003000000030" ] || fail "the icon is no 48x48 PNG ($header)"
grep -q 'Upstream-Name: tarnwick' "$work/root/usr/share/doc/tarnwick/copyright" || fail "the copyright file is not one"
out=$(cd "$work" && env -u DISPLAY TARNWICK_VIDEO= "$work/root/usr/games/tarnwick" --version </dev/null 2>&1)
[ "$out" = "The Tarnwick! $version" ] || fail "the unpacked program's --version said: $out"
out=$("$work/root/usr/games/tarnwick-setup" --version </dev/null 2>&1)
[ "$out" = "tarnwick-setup $version" ] || fail "the unpacked tarnwick-setup's --version said: $out"

mv "$work/root" "$unpacked"
[ "$failures" -eq 0 ] && echo "tarnwick_${version} package: all checks passed"
exit "$failures"
