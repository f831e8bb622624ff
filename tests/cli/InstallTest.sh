#!/usr/bin/env bash
# What cmake --install puts in place for karometto-cli: the program, its manual page and
# its bash completion, each usable from there.
#   InstallTest.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --component cli --prefix "$prefix" > /dev/null

fail() { echo "FAILED: $*"; exit 1; }
[ -x "$prefix/bin/karometto-cli" ] || fail "no program in bin/"
"$prefix/bin/karometto-cli" --version | grep -q '^karometto-cli [0-9]' || fail "--version"

manual=$prefix/share/man/man1/karometto-cli.1
[ -f "$manual" ] || fail "no manual page in share/man/man1/"
page=$(MANWIDTH=100 man -l "$manual" 2> /dev/null) || fail "man cannot show the page"
for word in NAME SYNOPSIS dump undump text untext dot plain ls cat view find add rm export import \
            --skip --length KAROMETTO_CODEPAGE KAROMETTO_KERNELS; do
  grep -q -- "$word" <<< "$page" || fail "the manual page does not mention $word"
done

completion=$prefix/share/bash-completion/completions/karometto-cli
[ -f "$completion" ] || fail "no bash completion in share/bash-completion/completions/"
bash -c "source '$completion' && complete -p karometto-cli" | grep -q _karometto_cli ||
  fail "the completion does not register itself"
echo "installed: program, manual page, bash completion"
