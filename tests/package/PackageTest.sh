#!/usr/bin/env bash
# karometto as a C++ project takes it: the consumer program in consumer/ is configured,
# built and run against the install of this build in a temporary prefix (find_package),
# and again with karometto's sources as its subproject (add_subdirectory), where the
# consumer's own install must not bring karometto's files along unless it asks for them.
#
# PackageTest.sh BUILD SOURCE SCRATCH GENERATOR
set -euo pipefail
build=$1 source=$2 scratch=$3 generator=$4
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir -p "$scratch"
work=$(mktemp -d "$scratch/package-XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- find_package against an installed prefix --------------------------------------------
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}
for header in datalist/DataList.h infolist/InfoList.h platform/Stream.h; do
  [ -f "$work/prefix/include/karometto/$header" ] || fail "include/karometto/$header is not installed"
done
for folder in platform datalist infolist; do
  [ ! -e "$work/prefix/include/$folder" ] || fail "include/$folder is installed outside include/karometto"
done
# Each installed header stands on its own, with nothing but the installed headers.
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
while IFS= read -r header; do
  echo "#include \"$header\"" | "$compiler" -std=c++20 -fsyntax-only -x c++ \
      -I"$work/prefix/include/karometto" - 2> "$work/header.log" ||
    { cat "$work/header.log" >&2; fail "${header#"$work/prefix/"} does not compile on its own"; }
done < <(find "$work/prefix/include/karometto" -name '*.h')
cmake -S "$here/consumer" -B "$work/found" -G "$generator" -DCMAKE_PREFIX_PATH="$work/prefix" \
      > "$work/found.log" 2>&1 || { cat "$work/found.log" >&2; fail "find_package(karometto 0.1) failed"; }
cmake --build "$work/found" > "$work/found-build.log" 2>&1 ||
  { cat "$work/found-build.log" >&2; fail "the consumer did not build against the prefix"; }
"$work/found/consumer" || fail "the consumer built against the prefix did not run right"
# Versions: this one and its patch releases are taken, another minor or major is not.
wants() {
  cmake -S "$here/version" -B "$work/version-$1" -DWANTED="$1" -DCMAKE_PREFIX_PATH="$work/prefix" \
        > "$work/version-$1.log" 2>&1
}
wants 0.1 || { cat "$work/version-0.1.log" >&2; fail "find_package(karometto 0.1) was refused"; }
! wants 0.2 || fail "find_package(karometto 0.2) took this version"
! wants 1.0 || fail "find_package(karometto 1.0) took this version"

# --- the build tree's package, without an install ------------------------------------------
cmake -S "$here/consumer" -B "$work/build-tree" -G "$generator" -Dkarometto_DIR="$build" \
      > "$work/build-tree.log" 2>&1 || { cat "$work/build-tree.log" >&2; fail "the build tree's package failed"; }

# --- add_subdirectory --------------------------------------------------------------------
cmake -S "$here/consumer" -B "$work/sub" -G "$generator" -DKAROMETTO_SOURCE="$source" \
      > "$work/sub.log" 2>&1 || { cat "$work/sub.log" >&2; fail "add_subdirectory(karometto) failed"; }
cmake --build "$work/sub" > "$work/sub-build.log" 2>&1 ||
  { cat "$work/sub-build.log" >&2; fail "the consumer did not build with karometto as its subproject"; }
"$work/sub/consumer" || fail "the consumer built with the subproject did not run right"
cmake --install "$work/sub" --prefix "$work/sub-prefix" > /dev/null 2>&1 ||
  fail "the consumer with karometto as its subproject could not install"
[ -x "$work/sub-prefix/bin/consumer" ] || fail "the consumer did not install its program"
[ ! -e "$work/sub-prefix/include/karometto" ] || fail "a subproject installed karometto's headers unasked"
# Asked for (KAROMETTO_INSTALL), karometto's export set installs whole beside the consumer's.
cmake "$work/sub" -DKAROMETTO_INSTALL=ON > "$work/sub-install.log" 2>&1 ||
  { cat "$work/sub-install.log" >&2; fail "KAROMETTO_INSTALL=ON failed"; }
cmake --install "$work/sub" --prefix "$work/sub-prefix2" > /dev/null 2>&1 ||
  fail "the consumer and karometto could not install together"
[ -f "$work/sub-prefix2/include/karometto/infolist/InfoList.h" ] || fail "KAROMETTO_INSTALL=ON installed no headers"
echo "the package works from a prefix, from the build tree and as a subproject"
