#!/usr/bin/env bash
# Builds the Debian package from the release build, installs it with apt-get, checks that its
# Depends cover every library the installed programs link, and runs the installed program
# headless on the demo account. Removes the package again at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo_prefix=()
[ "$(id -u)" -ne 0 ] && sudo_prefix=(sudo)

cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target vexa-datetest vexa-props vexa-sql
(cd build/release && cpack -G DEB >/dev/null)
package=$(ls -t build/release/vexa-datetest_*.deb | head -n 1)
echo "== package: $package"

DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq "./$package" >/dev/null
trap 'DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get remove -y -qq vexa-datetest >/dev/null 2>&1 || true' EXIT

for file in /usr/bin/vexa-datetest /usr/bin/vexa-props /usr/bin/vexa-sql \
            /usr/share/applications/vexa-datetest.desktop /usr/share/icons/hicolor/scalable/apps/vexa-datetest.svg; do
  [ -e "$file" ] || { echo "missing after install: $file"; exit 1; }
done

# Every shared library the programs link directly must come from a package named in Depends.
depends=$(dpkg-query -W -f='${Depends}' vexa-datetest | tr ',|' '\n\n' | sed -E 's/^ *//; s/[ (:].*//' | sort -u)
missing=0
for program in /usr/bin/vexa-datetest /usr/bin/vexa-props /usr/bin/vexa-sql; do
  for needed in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    library=$(ldd "$program" | awk -v name="$needed" '$1 == name {print $3}')
    owner=$(dpkg -S "$(readlink -f "$library")" 2>/dev/null | head -n 1 | cut -d: -f1) || owner=""
    [ -z "$owner" ] && owner=$(dpkg -S "$library" 2>/dev/null | head -n 1 | cut -d: -f1)
    case "$owner" in libc6|"") continue ;; esac
    if ! grep -qx "$owner" <<<"$depends"; then
      echo "$program links $needed ($owner), which Depends does not name"
      missing=1
    fi
  done
done
[ "$missing" -eq 0 ] || exit 1
echo "== Depends cover every linked library"

# The installed program on the demo account, headless.
home=$(mktemp -d)
mkdir -p "$home/run" && chmod 700 "$home/run"
shot="$home/window.png"
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen VEXA_SCREENSHOT="$shot" timeout 60 /usr/bin/vexa-datetest >/dev/null
[ -s "$shot" ] || { echo "the installed program showed no window"; exit 1; }
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" \
  /usr/bin/vexa-sql "SELECT TOP 1 FDate FROM ICVIPCard" | grep -q '^datetime'
rm -rf "$home"
echo "== installed program runs headless on the demo account"
