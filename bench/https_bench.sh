#!/usr/bin/env bash
# Pages per second over HTTPS from ApacheBench (ab sends its request right
# behind the handshake's last flight, as browsers do), beside lighttpd
# serving a static copy of the same page with a key of the same size; one
# connection per request, at -c 1 and -c 8. The page is the logged-in home
# menu "left2.htm". Never a test; figures come from one run on one machine.
#   apt-get install apache2-utils lighttpd lighttpd-mod-openssl
#   bash bench/https_bench.sh [REQUESTS]
# Builds an optimised switchfw (build-bench) and the seed program of a test
# build (build-test, -DSWFW_TESTS=ON) unless BUILD_DIR / SEED are given.
set -euo pipefail
cd "$(dirname "$0")/.."
N=${1:-1000}
BUILD=${BUILD_DIR:-build-bench}
SEED=${SEED:-}
for tool in ab lighttpd openssl curl; do
  command -v "$tool" >/dev/null || { echo "https_bench: $tool is missing (see the apt-get line above)" >&2; exit 1; }
done
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSWFW_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j "${JOBS:-3}" --target switchfw >/dev/null
if [ -z "$SEED" ]; then
  cmake --build build-test -j "${JOBS:-3}" --target web_seed_state >/dev/null
  SEED=$PWD/build-test/tests/system/web_seed_state
fi
D=$(mktemp -d)
OFF=$((30000 + ($$ % 200) * 100))
SWPID= LTPID=
cleanup() {
  [ -n "$SWPID" ] && kill "$SWPID" 2>/dev/null || true
  [ -n "$LTPID" ] && kill "$LTPID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$D"
}
trap cleanup EXIT

"$SEED" "$D/state" password=sesame https=1 >/dev/null
"$PWD/$BUILD/switchfw" --state "$D/state" --port-offset "$OFF" --exit-on-reset </dev/null >"$D/console.txt" 2>&1 &
SWPID=$!
URL=https://127.0.0.1:$((OFF + 443))
COOKIE=
for _ in $(seq 300); do
  COOKIE=$(curl -sk -i -d 'user=admin&pass=sesame&vtime=1000' "$URL/login.cgi" 2>/dev/null |
    sed -n 's/.*Switch=\([0-9A-F]*\);.*/\1/p' | head -1 || true)
  [ -n "$COOKIE" ] && break
  sleep 0.1
done
[ -n "$COOKIE" ] || { echo "https_bench: no login" >&2; tail -20 "$D/console.txt" >&2; exit 1; }

mkdir -p "$D/www"
curl -sk -b "Switch=$COOKIE" "$URL/left2.htm" >"$D/www/left2.htm"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$D/key.pem" -out "$D/cert.pem" -days 30 -subj /CN=switch \
  2>/dev/null
LTPORT=$((OFF + 543))
cat >"$D/lighttpd.conf" <<CONF
server.document-root = "$D/www"
server.port = $LTPORT
server.bind = "127.0.0.1"
server.modules = ("mod_openssl")
ssl.engine = "enable"
ssl.pemfile = "$D/cert.pem"
ssl.privkey = "$D/key.pem"
server.max-keep-alive-requests = 0
CONF
lighttpd -D -f "$D/lighttpd.conf" >/dev/null 2>&1 &
LTPID=$!
sleep 1

rate() {  # URL CLIENTS [COOKIE]: pages/s and failed requests
  ab -q -n "$N" -c "$2" ${3:+-C "Switch=$3"} "$1" 2>&1 |
    awk '/^Requests per second/ { r = $4 } /^Failed requests/ { f = $3 } /^Non-2xx/ { f += $3 }
         END { print r + 0, f + 0 }'
}

printf "%-28s %10s %10s %8s %8s  %s\n" "figure" "switchfw" "lighttpd" "ratio" "failed" "target"
for c in 1 8; do
  read -r s sf < <(rate "$URL/left2.htm" "$c" "$COOKIE")
  read -r l lf < <(rate "https://127.0.0.1:$LTPORT/left2.htm" "$c")
  awk -v n="HTTPS pages/s, ab -c $c" -v s="$s" -v l="$l" -v f="$sf/$lf" 'BEGIN {
    printf "%-28s %10.0f %10.0f %8.2f %8s  %s\n", n, s, l, l ? s / l : 0, f, "ratio >= 0.8 (peer: lighttpd)" }'
done
echo "page: $(wc -c <"$D/www/left2.htm") bytes"
