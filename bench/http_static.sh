#!/bin/bash
# Static-file throughput of the built-in server against nginx, on the same files and the same
# number of worker threads/processes. Needs a build with bench/ and tests/support/ targets, and
# nginx (Debian package "nginx") for the comparison; without nginx only our server is measured.
#
#   bench/http_static.sh [build-dir] [connections=8] [seconds=5] [threads=2]
set -euo pipefail
# shellcheck source=server_port.sh
. "$(dirname "$0")/server_port.sh"

BUILD=$(realpath "${1:-build}")
CONNECTIONS=${2:-8}
SECONDS_PER_RUN=${3:-5}
THREADS=${4:-2}
LOAD="$BUILD/bench/http_load"
SERVER="$BUILD/tests/support/http_fake_server"
for f in "$LOAD" "$SERVER"; do
  [ -x "$f" ] || { echo "missing $f: build targets http_load and http_fake_server" >&2; exit 1; }
done

WORK=$(mktemp -d)
chmod 755 "$WORK"  # nginx workers run as an unprivileged user
SERVER_PID=""
NGINX_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/root/style" "$WORK/root/icons"
head -c 2048 /dev/urandom | base64 > "$WORK/root/style/style.css"
head -c 10240 /dev/urandom > "$WORK/root/icons/play.png"
head -c 1048576 /dev/urandom > "$WORK/root/1.mp3"
PATHS=(/style/style.css /icons/play.png /1.mp3)

"$SERVER" --docroot "$WORK/root" --http-address 127.0.0.1 --http-port 0 --accesslog - \
  --threads "$THREADS" 2> "$WORK/server.log" &
SERVER_PID=$!
wait_for_port "$WORK/server.log"

echo "== built-in server ($THREADS threads, $CONNECTIONS connections, ${SECONDS_PER_RUN}s per file)"
for p in "${PATHS[@]}"; do "$LOAD" "$PORT" "$p" "$CONNECTIONS" "$SECONDS_PER_RUN"; done

if ! command -v nginx > /dev/null; then
  echo "nginx not installed: no comparison"
  exit 0
fi
NGINX_PORT=$((20000 + RANDOM % 20000))
cat > "$WORK/nginx.conf" <<CONF
worker_processes $THREADS;
daemon off;
pid $WORK/nginx.pid;
error_log $WORK/nginx-error.log;
events { worker_connections 1024; }
http {
  include /etc/nginx/mime.types;
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 100;
  client_body_temp_path $WORK/tmp; proxy_temp_path $WORK/tmp; fastcgi_temp_path $WORK/tmp;
  uwsgi_temp_path $WORK/tmp; scgi_temp_path $WORK/tmp;
  server { listen 127.0.0.1:$NGINX_PORT; root $WORK/root; }
}
CONF
mkdir -p "$WORK/tmp"
nginx -c "$WORK/nginx.conf" -p "$WORK" &
NGINX_PID=$!
for _ in $(seq 100); do
  curl -s -o /dev/null "http://127.0.0.1:$NGINX_PORT/style/style.css" 2>/dev/null && break
  (exec 3<>"/dev/tcp/127.0.0.1/$NGINX_PORT") 2>/dev/null && break
  sleep 0.05
done
echo "== nginx $(nginx -v 2>&1 | sed 's/.*\///') ($THREADS workers)"
for p in "${PATHS[@]}"; do "$LOAD" "$NGINX_PORT" "$p" "$CONNECTIONS" "$SECONDS_PER_RUN"; done
