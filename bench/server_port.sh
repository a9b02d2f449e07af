# Sourced by the benchmark scripts. The servers start on port 0 and log the port they got.
#
#   wait_for_port <server-log>   sets PORT once the server logs it; exits 1 after 5 s
wait_for_port() {
  PORT=""
  for _ in $(seq 100); do
    PORT=$(sed -n 's/.*listening on [^ ]*:\([0-9]*\).*/\1/p' "$1" | head -1)
    [ -n "$PORT" ] && return
    sleep 0.05
  done
  echo "the server did not start:" >&2
  cat "$1" >&2
  exit 1
}
