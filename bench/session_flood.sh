#!/bin/bash
# What sessions nobody uses cost the real application server with its default configuration:
# 100,000 page loads that never run their page (RSS at the start, at the peak, and once the
# server has ended those sessions by itself), then the bound on live sessions filled with
# sessions that have each opened the explorer. See bench/README.md, "Sessions: bound and early
# end". Builds what is missing (Release) in the build directory. Takes about two minutes.
#
#   bench/session_flood.sh [build-dir=build-bench] [loads=100000] [connections=8]
set -euo pipefail

SOURCE=$(realpath "$(dirname "$0")/..")
# shellcheck source=server_port.sh
. "$SOURCE/bench/server_port.sh"
BUILD=$(realpath -m "${1:-$SOURCE/build-bench}")
LOADS=${2:-100000}
CONNECTIONS=${3:-8}
SERVER_BIN="$BUILD/src/brimzo"
WORK=$(mktemp -d /tmp/brimzo-flood.XXXXXX)
SERVER_PID=""
# The default bound, as the server has it compiled in.
MAX_SESSIONS=$(sed -n 's/.*kDefaultMaxSessions = \([0-9]*\);.*/\1/p' \
  "$SOURCE/toolkit/src/http/config/ServerConfig.h")

stop_server() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
  fi
}
trap 'stop_server; rm -rf "$WORK"' EXIT

for f in "$SERVER_BIN" "$BUILD/bench/session_flood" "$BUILD/bench/session_bench"; do
  if [ ! -x "$f" ]; then
    cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > "$WORK/cmake.log"
    cmake --build "$BUILD" -j4 --target brimzo session_flood session_bench > "$WORK/build.log"
    break
  fi
done

# A fresh server with an empty configuration file (every setting at its default), whatever
# /etc/wt holds: sets SERVER_PID and PORT.
start_server() {
  stop_server
  echo '<server/>' > "$WORK/wt_config.xml"
  (cd "$SOURCE" && exec "$SERVER_BIN" --docroot docroot --http-address 127.0.0.1 \
    --http-port 0 --accesslog - --config "$WORK/wt_config.xml") > "$WORK/server.log" 2>&1 &
  SERVER_PID=$!
  wait_for_port "$WORK/server.log"
}

echo "$(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg); bound $MAX_SESSIONS sessions"
printf '\n== %s page loads that never run their page (%s connections)\n' "$LOADS" "$CONNECTIONS"
start_server
"$BUILD/bench/session_flood" "$PORT" "$SERVER_PID" "$LOADS" "$CONNECTIONS" 75
printf '\n== the bound filled with sessions that opened the explorer\n'
start_server
"$BUILD/bench/session_bench" memory "$PORT" "$SERVER_PID" "$MAX_SESSIONS" explorer "$CONNECTIONS"
