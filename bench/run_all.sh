#!/bin/bash
# Every benchmark of bench/README.md in one run, against the real application server: new
# sessions per second, event round trips, memory per live session, the first load's bytes (in
# headless Chromium and per resource with curl) and click-to-update time, and the static-file
# comparison with nginx. Builds what is missing (Release) in the build directory.
#
#   bench/run_all.sh [build-dir=build-bench] [connections=8] [seconds=5]
#
# Needs: cmake and a compiler, node with tests/e2e/node_modules (npm ci there), Debian's
# chromium, curl, nginx (for the comparison; skipped without it). Output goes to the terminal and
# to $BENCH_OUT (default: a new directory under /tmp).
set -euo pipefail

SOURCE=$(realpath "$(dirname "$0")/..")
# shellcheck source=server_port.sh
. "$SOURCE/bench/server_port.sh"
BUILD=$(realpath -m "${1:-$SOURCE/build-bench}")
CONNECTIONS=${2:-8}
SECONDS_PER_RUN=${3:-5}
OUT=${BENCH_OUT:-$(mktemp -d /tmp/brimzo-bench.XXXXXX)}
mkdir -p "$OUT"
SERVER_BIN="$BUILD/src/brimzo"
SESSION_BENCH="$BUILD/bench/session_bench"
SERVER_PID=""

build() {
  local missing=0
  for f in "$SERVER_BIN" "$SESSION_BENCH" "$BUILD/bench/http_load" \
           "$BUILD/tests/support/http_fake_server"; do
    [ -x "$f" ] || missing=1
  done
  [ "$missing" = 0 ] && return
  cmake -S "$SOURCE" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release > "$OUT/cmake.log"
  cmake --build "$BUILD" -j4 --target brimzo session_bench http_load http_fake_server \
    > "$OUT/build.log"
}

stop_server() {
  if [ -n "$SERVER_PID" ]; then
    kill "$SERVER_PID" 2>/dev/null || true
    wait "$SERVER_PID" 2>/dev/null || true
    SERVER_PID=""
  fi
}
trap stop_server EXIT

# A fresh application server on a free port: sets SERVER_PID and PORT. Extra arguments go to the
# server.
start_server() {
  stop_server
  local log="$OUT/server.log"
  (cd "$SOURCE" && exec "$SERVER_BIN" --docroot docroot --http-address 127.0.0.1 --http-port 0 \
    --accesslog - "$@") > "$log" 2>&1 &
  SERVER_PID=$!
  wait_for_port "$log"
}

section() { printf '\n== %s\n' "$*"; }

# The rate of new sessions, not the bound on them: a run makes more than the default bound allows.
unbounded_config() {
  cat > "$OUT/unbounded.xml" <<'XML'
<server><application-settings location="*">
  <session-management><max-num-sessions>10000000</max-num-sessions></session-management>
</application-settings></server>
XML
  echo "$OUT/unbounded.xml"
}

sessions_and_events() {
  section "new sessions ($CONNECTIONS connections, ${SECONDS_PER_RUN}s; server with its default threads)"
  local config
  config=$(unbounded_config)
  start_server --config "$config"
  "$SESSION_BENCH" sessions "$PORT" "$CONNECTIONS" "$SECONDS_PER_RUN" close
  start_server --config "$config"
  "$SESSION_BENCH" sessions "$PORT" "$CONNECTIONS" "$SECONDS_PER_RUN" keep
  section "event round trips (one session per connection)"
  start_server
  for kind in click path; do
    "$SESSION_BENCH" events "$PORT" 1 "$SECONDS_PER_RUN" "$kind"
    "$SESSION_BENCH" events "$PORT" "$CONNECTIONS" "$SECONDS_PER_RUN" "$kind"
  done
}

# Each on a fresh server: freed memory stays with the process, so a second round would reuse it.
memory() {
  section "resident memory per live session (1,000 sessions, fresh server each)"
  for kind in plain explorer; do
    start_server
    "$SESSION_BENCH" memory "$PORT" "$SERVER_PID" 1000 "$kind"
  done
  stop_server
}

first_load() {
  section "first load in headless Chromium"
  node "$SOURCE/bench/first_load.mjs" "$SERVER_BIN" "$SOURCE" 200 --json "$OUT/first_load.json"
  section "first load with curl --compressed, per resource (body bytes as sent / decoded)"
  start_server
  local total_sent=0 total_plain=0 sent plain
  printf '%-52s %8s %9s\n' resource sent decoded
  for resource in $(node -e 'const r = require(process.argv[1]);
      for (const row of r.transfer.rows) if (row.status === 200) console.log(row.resource);' \
      "$OUT/first_load.json"); do
    read -r sent plain < <(curl -s --compressed -H 'Accept: text/html,*/*' \
      -o /dev/null -w '%{size_download} ' "http://127.0.0.1:$PORT$resource";
      curl -s -H 'Accept: text/html,*/*' -o /dev/null -w '%{size_download}\n' \
      "http://127.0.0.1:$PORT$resource")
    printf '%-52s %8d %9d\n' "$resource" "$sent" "$plain"
    total_sent=$((total_sent + sent))
    total_plain=$((total_plain + plain))
  done
  printf '%-52s %8d %9d\n' total "$total_sent" "$total_plain"
  stop_server
}

static_vs_nginx() {
  section "static files against nginx"
  "$SOURCE/bench/http_static.sh" "$BUILD" "$CONNECTIONS" 3 2 | tee "$OUT/static.txt"
  awk '/^== built-in/ {side = "ours"} /^== nginx/ {side = "nginx"}
       / req\/s / {rate[side, $1] = $2; files[$1] = 1}
       END {for (f in files) if (rate["nginx", f] > 0)
              printf "%-24s built-in / nginx = %.2f\n", f, rate["ours", f] / rate["nginx", f]}' \
    "$OUT/static.txt"
}

build
echo "results in $OUT; $(nproc) cores; load average $(cut -d' ' -f1-3 /proc/loadavg)"
{
  sessions_and_events
  memory
  first_load
  static_vs_nginx
} 2>&1 | tee "$OUT/report.txt"
