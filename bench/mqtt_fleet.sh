#!/usr/bin/env bash
# A fleet of meters publishing into one broker on one machine: a mosquitto of
# its own on 127.0.0.1 (a free port, its own config, persistence off), N
# simulators at RATE frames a second, one brenmoor5082-log on each (every
# frame a row, a journal of its own, --mqtt), and one mosquitto_sub that
# stamps every message it gets. Reports the rows logged and received, the
# rows missing and out of order per meter, the duplicates, the loggers' CPU
# (user + system, as a share of one core, each and summed) and the delay
# from a reading's time to its arrival: median and 99th percentile.
#
#   bench/mqtt_fleet.sh [BIN_DIR] [SECONDS] [METERS] [RATE]   (defaults: build/bin, 60, 50, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
BIN=$(realpath "${1:-build/bin}")
SECONDS_TO_RUN=${2:-60}
METERS=${3:-50}
RATE=${4:-10}
TICKS=$(getconf CLK_TCK)
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/mosquitto.conf" <<CONF
listener $port 127.0.0.1
allow_anonymous true
persistence false
max_queued_messages 0
max_inflight_messages 0
log_dest none
CONF
mosquitto -c "$work/mosquitto.conf" 2> "$work/mosquitto.log" &
pids+=($!)
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done

mosquitto_sub -h 127.0.0.1 -p "$port" -q 1 -t 'fleet/+/reading' -F '%U %t %p' > "$work/received" &
pids+=($!)
sleep 0.5

logger_pids=()
for i in $(seq -w 1 "$METERS"); do
    "$BIN/metersim" --rate "$RATE" --seed "$((10#$i))" > "$work/sim$i" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 50); do [ -s "$work/sim$i" ] && break; sleep 0.1; done
    pty=$(head -n 1 "$work/sim$i")
    XDG_DATA_HOME="$work/data$i" "$BIN/brenmoor5082-log" --port "$pty" --interval 0 --quiet \
        --output "$work/rows$i.jsonl" --mqtt "mqtt://127.0.0.1:$port/fleet" --meter-name "meter$i" \
        2> "$work/log$i.err" &
    pids+=($!)
    logger_pids+=($!)
done

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
sleep 2 # all connected and logging
declare -A before
for p in "${logger_pids[@]}"; do before[$p]=$(cpu_ticks "$p"); done
sleep "$SECONDS_TO_RUN"
cpu=()
for p in "${logger_pids[@]}"; do cpu+=($(($(cpu_ticks "$p") - before[$p]))); done
for p in "${logger_pids[@]}"; do kill -TERM "$p"; done
for p in "${logger_pids[@]}"; do wait "$p" || echo "a logger ended with $?"; done
sleep 2 # the last acknowledgements reach the subscriber

printf '%s\n' "${cpu[@]}" > "$work/cpu_ticks"
python3 - "$work" "$METERS" "$TICKS" "$SECONDS_TO_RUN" "$RATE" <<'PY'
import json, statistics, sys
from datetime import datetime
work, meters, ticks, seconds, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])

logged = {}  # meter -> rows its logger wrote
for i in range(1, meters + 1):
    name = f"meter{i:0{len(str(meters))}d}"
    with open(f"{work}/rows{i:0{len(str(meters))}d}.jsonl") as f:
        logged[name] = sum(1 for line in f if line.strip())

seen = {}      # (meter, run) -> set of numbers
last = {}      # (meter, run) -> highest number so far
received = duplicates = out_of_order = unreadable = 0
delays = []
with open(f"{work}/received") as f:
    for line in f:
        parts = line.rstrip("\n").split(" ", 2)
        if len(parts) < 3:
            continue
        arrived, topic, payload = float(parts[0]), parts[1], parts[2]
        received += 1
        try:
            row = json.loads(payload)
            key = (topic.split("/")[1], row["run"])
            no = int(row["no"])
            stamp = datetime.fromisoformat(row["time"]).timestamp()
        except (ValueError, KeyError):
            unreadable += 1
            continue
        numbers = seen.setdefault(key, set())
        if no in numbers:
            duplicates += 1
            continue
        if no < last.get(key, 0):
            out_of_order += 1
        last[key] = max(last.get(key, 0), no)
        numbers.add(no)
        delays.append((arrived - stamp) * 1000)

unique_per_meter = {}
missing = 0
for (meter, run), numbers in seen.items():
    unique_per_meter[meter] = unique_per_meter.get(meter, 0) + len(numbers)
    missing += max(numbers) - len(numbers)
# Rows the loggers wrote that never arrived (at the end of a run, too).
not_arrived = sum(max(0, logged[m] - unique_per_meter.get(m, 0)) for m in logged)
cpu = [int(t) / ticks / seconds * 100 for t in open(f"{work}/cpu_ticks")]
delays.sort()
p99 = delays[min(len(delays) - 1, int(len(delays) * 0.99))] if delays else float("nan")
print(f"meters {meters} at {rate:g} readings/s, {seconds} s measured")
print(f"rows logged {sum(logged.values())}, messages received {received}, distinct (run, no) "
      f"{sum(unique_per_meter.values())}")
print(f"missing {missing + not_arrived} (gaps {missing}, logged but not received {not_arrived}), "
      f"out of order {out_of_order}, duplicates {duplicates}, unreadable {unreadable}")
print(f"logger CPU per logger: mean {statistics.mean(cpu):.2f} %, max {max(cpu):.2f} % of one core; "
      f"all {sum(cpu):.1f} %")
print(f"delay reading time -> subscriber: median {statistics.median(delays):.1f} ms, p99 {p99:.1f} ms")
PY
if grep -l . "$work"/log*.err > /dev/null 2>&1; then
    echo "logger messages:"; cat "$work"/log*.err | sort | uniq -c | head
fi
