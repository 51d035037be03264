#!/usr/bin/env bash
# Requests per second and 99th-percentile latency of orvane-sync-server on loopback, with
# wrk at 64 connections for a bounded time: the feed of a user with 30 edits, and
# single-unit uploads; over SQLite and over a PostgreSQL cluster started here.
# Usage: bench/sync-server-bench.sh [BUILD_DIR] (default build/release); DURATION=10s.
set -euo pipefail
BUILD=${1:-build/release}
DURATION=${DURATION:-10s}
SERVER="$BUILD/apps/orvane-sync-server/orvane-sync-server"
BODY="$BUILD/bench/orvane-sync-bench-body"
HERE=$(cd "$(dirname "$0")" && pwd)
WORK=$(mktemp -d /tmp/orvane-sync-bench-XXXXXX)
SERVER_PID=""
PG_BIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
AS_PG=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null || true
  if [ -f "$WORK/pg/data/postmaster.pid" ]; then $AS_PG "$PG_BIN/pg_ctl" -D "$WORK/pg/data" -m fast -w stop >/dev/null 2>&1 || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

start_server() {  # $1: database
  ORVANE_SYNC_ACCESS_LOG=off "$SERVER" --database "$1" --listen 127.0.0.1:0 2>"$WORK/server.err" &
  SERVER_PID=$!
  for _ in $(seq 100); do grep -q listening "$WORK/server.err" 2>/dev/null && break; sleep 0.1; done
  ADDRESS=$(grep -o 'http://[0-9.:]*' "$WORK/server.err")
}

stop_server() { kill "$SERVER_PID"; wait "$SERVER_PID" || true; SERVER_PID=""; }

field() { python3 -c 'import json,sys; print(json.load(sys.stdin)[sys.argv[1]])' "$1"; }

report() {  # $1: label, $2: wrk output
  local rps p99 non2xx
  rps=$(grep 'Requests/sec' "$2" | awk '{print $2}')
  p99=$(grep -E '^ +99%' "$2" | awk '{print $2}')
  non2xx=$(grep -o 'Non-2xx or 3xx responses: [0-9]*' "$2" | awk '{print $5}' || true)
  printf '%-34s %10s req/s   p99 %8s   non-200: %s\n' "$1" "$rps" "$p99" "${non2xx:-0}"
}

bench_backend() {  # $1: label, $2: database
  start_server "$2"
  local account token id
  account=$(curl -s -X POST "$ADDRESS/api/auth/register" \
    -d "{\"email\":\"bench-$RANDOM@example.org\",\"password\":\"bench password\"}")
  token=$(echo "$account" | field token)
  id=$(echo "$account" | field appleId)
  "$BODY" 30 "$id" > "$WORK/edits.json"
  curl -sf -X POST -H "Authorization: Bearer $token" -H "Content-Type: application/json" --data-binary @"$WORK/edits.json" \
    "$ADDRESS/api/EditSyncFunctionOrvane" >/dev/null
  local edits
  edits=$(curl -s -H "Authorization: Bearer $token" \
    "$ADDRESS/api/EditSyncFunctionOrvane?appleId=$id&timestamp=1437168048" | python3 -c 'import json,sys; print(len(json.load(sys.stdin)["qelEdits"]))')
  [ "$edits" = 30 ] || { echo "sync-server-bench: the feed holds $edits edits, not 30" >&2; exit 1; }

  wrk -t2 -c64 -d"$DURATION" --latency -H "Authorization: Bearer $token" \
    "$ADDRESS/api/EditSyncFunctionOrvane?appleId=$id&timestamp=1437168048" > "$WORK/feed.txt"
  report "$1 feed (30 edits)" "$WORK/feed.txt"

  "$BODY" 1 "$id" | sed 's/"changeEpochDate":1700000000/"changeEpochDate":CHANGE_TIME/' > "$WORK/unit.json"
  BODY_TEMPLATE=$(cat "$WORK/unit.json") wrk -t2 -c64 -d"$DURATION" --latency -s "$HERE/sync-upload.lua" \
    -H "Authorization: Bearer $token" -H "Content-Type: application/json" \
    "$ADDRESS/api/EditSyncFunctionOrvane" > "$WORK/upload.txt"
  report "$1 single-unit upload" "$WORK/upload.txt"
  stop_server
}

bench_backend sqlite "sqlite:$WORK/sync.sqlite"

if [ -n "$PG_BIN" ]; then
  mkdir -p "$WORK/pg"
  if [ "$(id -u)" = 0 ]; then
    chown postgres: "$WORK" "$WORK/pg"
    AS_PG="setpriv --reuid=postgres --regid=postgres --init-groups"
  fi
  PG_PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  $AS_PG "$PG_BIN/initdb" -D "$WORK/pg/data" -A trust -U orvane -E UTF8 >/dev/null
  $AS_PG "$PG_BIN/pg_ctl" -D "$WORK/pg/data" -l "$WORK/pg/log" -w \
    -o "-p $PG_PORT -k $WORK/pg -c listen_addresses=127.0.0.1 -c max_connections=300" start >/dev/null
  $AS_PG "$PG_BIN/createdb" -h 127.0.0.1 -p "$PG_PORT" -U orvane sync
  bench_backend postgresql "postgresql://orvane@127.0.0.1:$PG_PORT/sync"
else
  echo "sync-server-bench: PostgreSQL is not installed; its figures are left out"
fi
