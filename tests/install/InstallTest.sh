#!/usr/bin/env bash
# Installs a finished build into a temporary prefix and checks it as a desktop would see it:
# the programs and only they on PATH, the metafile helpers in the helper folder, the desktop
# entry (valid) and its icon, the libraries with headers and CMake package; then starts the
# installed viewer on the offscreen platform over a data file whose first block is a
# metafile, and checks that the viewer ran the installed helper and that it succeeded.
#
# InstallTest.sh BUILD SCRATCH BINDIR LIBDIR LIBEXECDIR DATADIR INCLUDEDIR
# (the install folders as configured, relative to the prefix)
set -euo pipefail

build=$1 scratch=$2 bindir=$3 libdir=$4 libexecdir=$5 datadir=$6 includedir=$7

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$scratch"
# Canonical, as the viewer sees its own folder.
work=$(cd "$(mktemp -d "$scratch/install-XXXXXX")" && pwd -P)
viewer_pid=
cleanup() {
  if [ -n "$viewer_pid" ]; then kill "$viewer_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

# --- layout -------------------------------------------------------------------------------
bin=$prefix/$bindir
helpers=$prefix/$libexecdir/karometto
[ "$(ls "$bin" | tr '\n' ' ')" = "karometto karometto-cli " ] ||
  fail "$bindir/ should hold karometto and karometto-cli only, holds: $(ls "$bin" | tr '\n' ' ')"
[ "$(ls "$helpers" | tr '\n' ' ')" = "karometto-emf2svg karometto-wmf2svg " ] ||
  fail "$libexecdir/karometto/ should hold the two helpers, holds: $(ls "$helpers" 2>&1 | tr '\n' ' ')"
for program in "$bin/karometto" "$bin/karometto-cli" "$helpers/karometto-emf2svg" "$helpers/karometto-wmf2svg"; do
  [ -f "$program" ] && [ -x "$program" ] || fail "$program is not an executable file"
done

desktop=$prefix/$datadir/applications/karometto.desktop
icon=$prefix/$datadir/icons/hicolor/scalable/apps/karometto.svg
[ -f "$desktop" ] || fail "no desktop entry at $desktop"
[ -f "$icon" ] || fail "no icon at $icon"
grep -q '<svg' "$icon" || fail "$icon is not an SVG picture"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses $desktop"
# The entry starts the program installed in bindir and names the installed icon.
grep -qx 'Exec=karometto' "$desktop" || fail "the entry does not run karometto"
grep -qx 'Icon=karometto' "$desktop" || fail "the entry does not name the icon karometto"
grep -qx 'Name\[ja\]=カロメット' "$desktop" || fail "the entry has no Japanese name カロメット"

for file in "$libdir/libplatform.a" "$libdir/libdatalist.a" "$libdir/libinfolist.a" \
            "$includedir/karometto/datalist/DataList.h" "$includedir/karometto/infolist/InfoList.h" \
            "$libdir/cmake/karometto/karomettoConfig.cmake" "$libdir/cmake/karometto/karomettoTargets.cmake"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# --- the helpers answer like programs from where they are installed -----------------------
for helper in karometto-emf2svg karometto-wmf2svg; do
  usage=$("$helpers/$helper" --help) || fail "$helper --help fails"
  [[ $usage == "Usage: $helper "* ]] || fail "$helper --help gives no usage: $usage"
done

# --- the installed viewer finds its helpers -----------------------------------------------
# Each helper is wrapped by a script that notes the path it was run by and the real
# helper's exit status; the viewer previews block 0 of its data file when the window opens.
log=$work/helpers.log
for helper in karometto-emf2svg karometto-wmf2svg; do
  mv "$helpers/$helper" "$helpers/$helper.real"
  cat > "$helpers/$helper" <<WRAPPER
#!/bin/sh
"\$0.real" "\$@"
status=\$?
echo "\$status \$0" >> '$log'
exit \$status
WRAPPER
  chmod 755 "$helpers/$helper"
done

# 48 x 32 placeable Windows metafile and a 16 x 12 enhanced metafile, both solid.
wmf=d7cdc69a000000000000300020006000000000006157010009000003460000000300080000000000050000000b020000
wmf+=0000050000000c022000300007000000fc02000023485a00000008000000fa020500000000000000000007000000fc02
wmf+=0000f29e4c000000040000002d010000040000002d010100070000001b042000300000000000040000002d0102000700
wmf+=000018041800240008000c00030000000000
emf=010000005800000000000000000000000f0000000b0000000000000000000000a70100003d01000020454d4600000100
emf+=b40000000600000002000000000000000000000000000000c0030000c0030000fe000000fe0000002700000018000000
emf+=0100000000000000f29e4c0000000000250000000c00000001000000250000000c000000080000802b00000018000000
emf+=0000000000000000100000000c0000000e00000014000000000000001000000014000000

mkdir -p "$work/home" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
for kind in wmf emf; do
  picture=$work/picture.$kind
  if [ "$kind" = wmf ]; then hex=$wmf; else hex=$emf; fi
  # The hexadecimal digits as bytes, by printf's \xHH escapes.
  printf "$(sed 's/../\\x&/g' <<< "$hex")" > "$picture"
  rm -f "$bin/Ormel.dat"
  "$bin/karometto-cli" add --comment "picture.$kind" "$bin/Ormel.dat" "$picture" > /dev/null
  : > "$log"

  env -u KAROMETTO_EMF2SVG -u KAROMETTO_WMF2SVG QT_QPA_PLATFORM=offscreen HOME="$work/home" \
      XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
      XDG_CACHE_HOME="$work/home/cache" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" \
      "$bin/karometto" > "$work/viewer.log" 2>&1 &
  viewer_pid=$!
  for _ in $(seq 300); do
    [ -s "$log" ] && break
    kill -0 "$viewer_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill "$viewer_pid" 2>/dev/null || fail "the viewer ended by itself: $(cat "$work/viewer.log")"
  wait "$viewer_pid" 2>/dev/null || true
  viewer_pid=

  helper=karometto-${kind}2svg
  [ -s "$log" ] || fail "the installed viewer did not run $helper within 30 seconds: $(cat "$work/viewer.log")"
  read -r status ran < "$log"
  [ "$ran" = "$helpers/$helper" ] || fail "the viewer ran $ran, not $helpers/$helper"
  [ "$status" = 0 ] || fail "$helper failed with status $status on the test picture"
  echo "the installed viewer ran $helpers/$helper: status 0"
done
echo "install layout checked under $prefix"
