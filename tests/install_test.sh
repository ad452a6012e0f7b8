#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs.
# Usage: install_test.sh BUILD_DIR SAMPLE_IMAGE
set -euo pipefail
build=$1
sample=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/korvan bin/tabexpand share/man/man1/korvan.1.gz share/man/man1/tabexpand.1.gz \
  share/doc/korvan-tools/copyright share/doc/korvan-tools/changelog.gz; do
  [ -e "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done
zcat "$prefix/share/man/man1/korvan.1.gz" | grep -q '^\.TH KORVAN 1 .*korvan-tools [0-9]' ||
  { echo "korvan.1 carries no version"; exit 1; }

cd "$prefix"
"$prefix/bin/korvan" "$sample" F out.hex >/dev/null
head -c 9 out.hex | grep -qx ':20000000' || { echo "installed korvan wrote no records"; exit 1; }
printf 'a\tb\n' >text.txt
"$prefix/bin/tabexpand" text.txt >/dev/null
[ "$(cat text.tab)" = "$(printf 'a   b\r')" ] || { echo "installed tabexpand did not expand"; exit 1; }
echo "installed programs work"
