#!/usr/bin/env bash
# Builds the .deb from a finished build, checks its control data and contents against what
# `cmake --install` lays out, lints it, unpacks it into a scratch root and runs the installed
# programs from there: vantrel-render --help, and Vantrel headless for a few seconds.
# usage: check_deb_package.sh BUILD_DIR OUTPUT_DIR
set -euo pipefail
build=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
failures=()
fail() { failures+=("$1"); echo "FAIL: $1"; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out/cpack" > "$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; echo "FAIL: cpack"; exit 1; }
shopt -s nullglob
debs=("$out"/cpack/vantrel_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one vantrel_<version>_amd64.deb, found ${#debs[@]}"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb")"

# Control data: the fields a package manager needs, dependencies computed from the binaries.
info=$(dpkg-deb --info "$deb")
for field in "Package: vantrel" "Architecture: amd64" "Section: sound" "Maintainer: Zelvo engineering"; do
  grep -q "^ $field" <<<"$info" || fail "control lacks '$field'"
done
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libasound2 libcurl libfreetype6 libfftw3; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library (not computed from the binaries?)"
done

# Contents: exactly the files `cmake --install` lays out, under /usr.
cmake --install "$build" --prefix "$out/install/usr" > /dev/null
(cd "$out/install" && find . -type f | sort) > "$out/installed.txt"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort > "$out/packaged.txt"
diff -u "$out/installed.txt" "$out/packaged.txt" > "$out/contents.diff" ||
  { cat "$out/contents.diff"; fail "package contents differ from the install"; }
for path in ./usr/bin/Vantrel ./usr/bin/vantrel-render ./usr/share/man/man1/Vantrel.1.gz \
            ./usr/share/man/man1/vantrel-render.1.gz ./usr/share/doc/vantrel/copyright \
            ./usr/share/metainfo/com.zelvo_engineering.Vantrel.metainfo.xml \
            ./usr/share/icons/hicolor/256x256/apps/vantrel.png; do
  grep -qx "$path" "$out/packaged.txt" || fail "package lacks $path"
done

# Lint: no errors (warnings are printed for the record).
lintian --fail-on error --tag-display-limit 0 "$deb" > "$out/lintian.txt" 2>&1 || fail "lintian reports errors"
cat "$out/lintian.txt"

# The installed files, unpacked into a scratch root.
root=$out/root
dpkg -x "$deb" "$root"
appstreamcli validate --no-net "$root/usr/share/metainfo/com.zelvo_engineering.Vantrel.metainfo.xml" \
  > "$out/appstream.txt" 2>&1 || { cat "$out/appstream.txt"; fail "metainfo does not validate"; }
for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
  [ -z "$warnings" ] || fail "man page $(basename "$page"): $warnings"
done

help=$("$root/usr/bin/vantrel-render" --help) || fail "installed vantrel-render --help failed"
grep -q "^usage: vantrel-render --model" <<<"$help" || fail "installed vantrel-render --help printed no usage"

# The installed program without a display, in a home of its own whose settings point the update
# check at loopback, and kept away from any JACK server of the machine's (none is started for
# it); it must still be running after three seconds and stop when asked.
home=$out/home
mkdir -p "$home/.config/Zelvo engineering/Vantrel" "$out/runtime" "$out/tmp"
chmod 700 "$out/runtime"
echo '{"ServiceURL": "http://127.0.0.1:9", "InternetProbeURLs": "http://127.0.0.1:9"}' \
  > "$home/.config/Zelvo engineering/Vantrel/Vantrel.cfg"
env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$out/runtime" TMPDIR="$out/tmp" \
  JACK_DEFAULT_SERVER="vantrel-package-test-$$" JACK_NO_START_SERVER=1 \
  "$root/usr/bin/Vantrel" > "$out/program.log" 2>&1 &
program=$!
sleep 3
if kill -0 $program 2>/dev/null; then
  kill -TERM $program
  for _ in $(seq 50); do kill -0 $program 2>/dev/null || break; sleep 0.1; done
  if kill -0 $program 2>/dev/null; then
    kill -KILL $program
    fail "installed Vantrel did not stop within 5 s of SIGTERM"
  fi
else
  cat "$out/program.log"
  fail "installed Vantrel exited within 3 s of starting headless"
fi
wait $program 2>/dev/null || true

if [ ${#failures[@]} -ne 0 ]; then
  printf 'FAILED: %s\n' "${failures[@]}"
  exit 1
fi
echo "package checks passed"
