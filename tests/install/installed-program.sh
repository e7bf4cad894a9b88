#!/usr/bin/env bash
# Builds a copy of the source tree, installs it under a temporary prefix, removes the copy and runs
# the installed pedhost as a user would: db init, a batch report in every format, a scripted session
# with F1 help; then checks the menu entry, the icons and the manual page.
#   installed-program.sh SOURCE_DIR
# The work folder is removed when every check passes and kept (and named) when one fails.
set -euo pipefail
source_dir="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/ped03400-install.XXXXXX")"
copy="$work/src"
build="$work/build"
prefix="$work/prefix"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

fail() {
    echo "FAIL: $*" >&2
    echo "(the work folder $work is kept)" >&2
    exit 1
}
step() { echo "== $*"; }

step "copy of $source_dir"
mkdir -p "$copy"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # What is in the tree, committed or not, without build folders and other ignored files.
    git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
        (cd "$source_dir" && xargs -0 tar -cf - --no-recursion --ignore-failed-read) | tar -xf - -C "$copy"
else
    tar -cf - -C "$source_dir" --exclude='./build*' . | tar -xf - -C "$copy"
fi

step "build (Release, pedhost and what it loads, $jobs jobs)"
cmake -S "$copy" -B "$build" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
    { cat "$work/configure.log"; fail "configure"; }
cmake --build "$build" --target pedhost -j"$jobs" >"$work/build.log" 2>&1 || { tail -50 "$work/build.log"; fail "build"; }

step "install under $prefix, and under DESTDIR"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "install"; }
DESTDIR="$work/dest" cmake --install "$build" --prefix /usr >"$work/install-destdir.log" 2>&1 ||
    { cat "$work/install-destdir.log"; fail "install with DESTDIR"; }
diff <(cd "$prefix" && find . | sort) <(cd "$work/dest/usr" && find . | sort) >&2 ||
    fail "DESTDIR=$work/dest with prefix /usr installs other files than --prefix $prefix"
for f in bin/pedhost lib/ped03400/lib_rtl.so lib/ped03400/Pkg_Ped03400.so share/ped03400/reports/Ped03400.rpt \
    share/ped03400/help/PEDHelp/12203400.html share/ped03400/schema.sql share/ped03400/firebird-routines.sql \
    share/applications/ped03400.desktop share/man/man1/pedhost.1 share/icons/hicolor/scalable/apps/ped03400.svg; do
    [[ -s "$prefix/$f" ]] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/ped03400.png"
    file "$icon" | grep "PNG image data, $size x $size" >/dev/null || fail "$icon is no ${size}x${size} PNG"
done

step "Debian package"
(cd "$build" && cpack -G DEB -B "$work/package") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb="$(echo "$work"/package/ped03400_*_*.deb)"
[[ -f "$deb" ]] || fail "cpack made no ped03400_*.deb"
depends="$(dpkg-deb -f "$deb" Depends)"
depends_names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//')"
# Loaded at run time, so the package names them; the linked libraries come from shlibdeps.
for needed in firebird3.0-server-core qt6-translations-l10n libqt6sql6-ibase libqt6sql6-sqlite libqt6widgets6 \
    libfbclient2; do
    grep -qx "$needed" <<<"$depends_names" || fail "the package does not depend on $needed: $depends"
done
diff <(cd "$prefix" && find . -not -type d | sort) <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/|./|' | sort) >&2 ||
    fail "the package holds other files than the install"

step "the copy and its build removed"
rm -rf "$copy" "$build"
# Nothing installed may name the tree it was built from.
if grep -rlF -e "$copy" -e "$build" "$prefix"; then
    fail "installed files above name the source or build folder"
fi

# A user of their own: settings, database and Firebird's folders in a fresh home; nothing from
# the test environment (PED_PACKAGE_PATH above all) reaches the program.
home="$work/home"
mkdir -p "$home/run" && chmod 700 "$home/run"
run() {
    env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$home/run" \
        ${DISPLAY:+DISPLAY=$DISPLAY} pedhost "$@"
}

step "pedhost --help"
run --help >"$work/help.txt" || fail "pedhost --help exits $?"
grep -q "^Uso: pedhost" "$work/help.txt" || fail "pedhost --help prints no usage"

step "pedhost db init --sample"
run db init --sample >"$work/db.txt" 2>&1 || { cat "$work/db.txt"; fail "db init --sample"; }
[[ -s "$home/.local/share/ped03400/pedidos.fdb" ]] || fail "db init made no database at the default path"

step "batch reports"
out="$home/relatorios"
mkdir -p "$out"
for ext in pdf csv html xlsx; do
    run report --branch 0001 --from 01/01/2000 --to 31/12/2099 --clients all --out "$out/pedidos.$ext" \
        >"$work/report-$ext.txt" 2>&1 || { cat "$work/report-$ext.txt"; fail "report --out pedidos.$ext"; }
done
pdftotext "$out/pedidos.pdf" "$work/pdf.txt"
grep -q "Pedido Parcialmente Atendido" "$work/pdf.txt" || fail "the PDF lacks the report's title"
[[ "$(head -c 3 "$out/pedidos.csv" | od -An -tx1 | tr -d ' ')" == efbbbf ]] || fail "the CSV has no byte-order mark"
(($(wc -l <"$out/pedidos.csv") > 1)) || fail "the CSV has no rows"
grep -q "<table" "$out/pedidos.html" || fail "the HTML has no table"
[[ "$(head -c 2 "$out/pedidos.xlsx")" == PK ]] || fail "the XLSX is no workbook"

step "scripted session with F1 help"
printf 'open\nkey medCdFilial F1\nclose\n' | run script - >"$work/script.txt" 2>&1 ||
    { cat "$work/script.txt"; fail "scripted session"; }
page="$prefix/share/ped03400/help/PEDHelp/12203400.html"
grep -F '"event":"help"' "$work/script.txt" | grep -F "\"page\":\"$page\"" >/dev/null ||
    { cat "$work/script.txt"; fail "F1 did not show the installed help page $page"; }

step "a missing data folder is named"
mv "$prefix/share/ped03400" "$prefix/share/ped03400.away"
status=0
run report --branch 0001 --from 01/01/2026 --to 31/01/2026 --out "$out/sem-dados.pdf" >"$work/missing.txt" 2>&1 ||
    status=$?
mv "$prefix/share/ped03400.away" "$prefix/share/ped03400"
((status == 3)) || { cat "$work/missing.txt"; fail "without its data folder pedhost exits $status, not 3"; }
grep -qF "$prefix/share/ped03400" "$work/missing.txt" || { cat "$work/missing.txt"; fail "the message does not name the data folder"; }

step "desktop entry"
entry="$prefix/share/applications/ped03400.desktop"
desktop-file-validate "$entry" >"$work/desktop.txt" 2>&1 || true
[[ ! -s "$work/desktop.txt" ]] || { cat "$work/desktop.txt"; fail "desktop-file-validate"; }
grep -qx "Exec=pedhost --open" "$entry" || fail "the desktop entry does not start pedhost --open"

step "manual page"
LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 "$prefix/share/man/man1/pedhost.1" \
    >"$work/man.txt" 2>"$work/man-warnings.txt" || fail "man -l exits $?"
[[ ! -s "$work/man-warnings.txt" ]] || { cat "$work/man-warnings.txt"; fail "man -l warns"; }

rm -rf "$work"
echo "installed program: every check passed"
