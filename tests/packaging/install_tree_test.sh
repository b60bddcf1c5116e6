#!/usr/bin/env bash
# `cmake --install` into a fresh prefix lays out exactly the expected files (the list beside
# this script, which the package check reuses under /usr); the programs run from there; the
# manual pages read as manual pages; the desktop entry and the AppStream metainfo pass their
# validators as installed.
#
#   install_tree_test.sh BUILD_DIR EXPECTED_LIST
set -euo pipefail
build=$1 expected=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/pinnet-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
diff -u "$expected" <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort) ||
  fail "the installed files differ from $expected (- expected, + installed)"

for program in pinnet pinnet-bar pinnet-demo-server; do
  "$prefix/bin/$program" --version >/dev/null || fail "$program --version did not run from the prefix"
done
for page in "$prefix"/share/man/man1/*.1.gz; do
  gzip -dc "$page" | grep -q '^\.TH ' || fail "$page is not a manual page"
  # groff's own warnings (an unknown macro, a bad escape) make a page that reads wrong.
  warnings=$(gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>&1) || true
  [ -z "$warnings" ] || fail "$page: $warnings"
done

desktop-file-validate "$prefix/share/applications/pinnet.desktop" ||
  fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/com.pinnet.app.metainfo.xml" ||
  fail "appstreamcli rejects the metainfo"

[ $failed = 0 ] && echo "1 passed, 0 failed" || { echo "0 passed, 1 failed"; exit 1; }
