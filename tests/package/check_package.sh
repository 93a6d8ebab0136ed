#!/bin/sh
# check_package.sh CPACK CPACK_CONFIG VERSION
# Makes the Debian package in a temporary folder and checks what it holds.
set -u
cpack=$1
config=$2
version=$3
for tool in dpkg-deb dpkg-shlibdeps; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool not found (Debian package dpkg-dev)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

"$cpack" --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/tarnwick_"$version"_*.deb 2>/dev/null)
[ -f "$deb" ] || { cat "$work/cpack.log"; echo "FAIL: no tarnwick_${version}_*.deb"; exit 1; }

# The files, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
cat >"$work/expected" <<LIST
./usr/bin/tarnwick
./usr/bin/tarnwick-setup
./usr/share/applications/tarnwick.desktop
./usr/share/doc/tarnwick/NOTICE
./usr/share/doc/tarnwick/README.md
./usr/share/doc/tarnwick/copyright
./usr/share/icons/hicolor/48x48/apps/tarnwick.png
./usr/share/man/man1/tarnwick.1
./usr/share/man/man1/tarnwick-setup.1
LIST
sort -o "$work/expected" "$work/expected"
diff "$work/expected" "$work/files" || fail "the package's files differ (- expected, + found)"
for program in tarnwick tarnwick-setup; do
    dpkg-deb -c "$deb" | grep -q "^-rwxr-xr-x .* \./usr/bin/$program\$" || fail "usr/bin/$program is not executable"
done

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
grep -qx 'Exec=tarnwick' "$work/root/usr/share/applications/tarnwick.desktop" || fail "the desktop entry runs no tarnwick"
header=$(od -An -tx1 -N24 "$work/root/usr/share/icons/hicolor/48x48/apps/tarnwick.png" | tr -d ' \n')
[ "$header" = "89504e470d0a1a0a0000000d494844520000003000000030" ] || fail "the icon is no 48x48 PNG ($header)"
grep -q 'Upstream-Name: tarnwick' "$work/root/usr/share/doc/tarnwick/copyright" || fail "the copyright file is not one"
out=$(cd "$work" && env -u DISPLAY TARNWICK_VIDEO= "$work/root/usr/bin/tarnwick" --version </dev/null 2>&1)
[ "$out" = "The Tarnwick! $version" ] || fail "the unpacked program's --version said: $out"
out=$("$work/root/usr/bin/tarnwick-setup" --version </dev/null 2>&1)
[ "$out" = "tarnwick-setup $version" ] || fail "the unpacked tarnwick-setup's --version said: $out"

[ "$failures" -eq 0 ] && echo "tarnwick_${version} package: all checks passed"
exit "$failures"
