#!/usr/bin/env bash
# Checks the logger's systemd service as installed under PREFIX:
#   - systemd-analyze verify accepts an instance of the template unit and has
#     nothing to say about it (its manual page looked up under PREFIX);
#   - the installed logger, started as the unit starts it (its ExecStart line
#     with ${CONFIGURATION_DIRECTORY}, %i and %S filled in as systemd fills
#     them, its Environment= and WorkingDirectory=), logs the simulator's
#     readings with the options of the instance's file, and SIGTERM (what
#     systemctl stop sends) ends it with exit code 0 and every row saved.
# Not as systemd runs it: no service manager, user or sandbox here.
set -euo pipefail

prefix=${1:?usage: check_service.sh PREFIX METERSIM}
metersim=${2:?usage: check_service.sh PREFIX METERSIM}
unit=$prefix/lib/systemd/system/brenmoor5082-log@.service

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

[ -f "$unit" ] && pass "installed lib/systemd/system/brenmoor5082-log@.service" || {
    fail "missing $unit"
    exit 1
}

work=$(mktemp -d)
sim_pid=
logger_pid=
cleanup() {
    [ -n "$logger_pid" ] && kill "$logger_pid" 2>/dev/null || true
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# --- systemd-analyze verify ----------------------------------------------------
if command -v systemd-analyze >/dev/null; then
    mkdir "$work/units"
    ln -s "$unit" "$work/units/brenmoor5082-log@bench1.service"
    man_check=(--man=yes)
    command -v man >/dev/null || man_check=(--man=no)
    echo "\$ systemd-analyze verify ${man_check[*]} brenmoor5082-log@bench1.service"
    said=$(MANPATH=$prefix/share/man systemd-analyze verify "${man_check[@]}" \
        "$work/units/brenmoor5082-log@bench1.service" 2>&1) && verified=yes || verified=no
    [ -n "$said" ] && echo "$said" | sed 's/^/  /'
    [ "$verified" = yes ] && [ -z "$said" ] && pass "systemd-analyze verify" || fail "systemd-analyze verify"
else
    fail "systemd-analyze is not installed (scripts/setup installs systemd)"
fi

# --- Started as the unit starts it ------------------------------------------------
key() { sed -n "s/^$1=//p" "$unit" | tail -n 1; }
state_root=$work/var/lib # %S
config_dir=$work/etc/brenmoor5082 # ${CONFIGURATION_DIRECTORY}
expand() {
    local text=$1
    text=${text//%i/bench1}
    text=${text//%S/$state_root}
    text=${text//'${CONFIGURATION_DIRECTORY}'/$config_dir}
    printf '%s' "$text"
}
exec_start=$(expand "$(key ExecStart)")
environment=$(expand "$(key Environment)")
directory=$(expand "$(key WorkingDirectory)")
mkdir -p "$config_dir" "$directory" # systemd makes ConfigurationDirectory= and StateDirectory=
echo "ExecStart: $exec_start"
echo "Environment: $environment"

"$metersim" --rate 20 >"$work/sim.out" &
sim_pid=$!
for _ in $(seq 50); do [ -s "$work/sim.out" ] && break; sleep 0.1; done
pty=$(head -n 1 "$work/sim.out")
cat >"$config_dir/bench1.conf" <<CONF
# Bench 1: every reading, appended to bench1.csv in the state folder.
port = $pty
interval = 0
output = bench1.csv
append
CONF

read -r -a command <<<"$exec_start"
(cd "$directory" && exec env -i PATH=/usr/bin:/bin $environment "${command[@]}" 2>"$work/stderr") &
logger_pid=$!
sleep 3
kill -TERM "$logger_pid"
wait "$logger_pid" && code=0 || code=$?
logger_pid=
echo "standard error:"
sed 's/^/  /' "$work/stderr"
[ "$code" -eq 0 ] && pass "SIGTERM ends the run with exit code 0" || fail "exit code $code after SIGTERM"
rows=$(($(wc -l <"$directory/bench1.csv" 2>/dev/null || echo 1) - 1))
[ "$rows" -ge 20 ] && pass "$rows rows in the state folder's bench1.csv" || fail "$rows rows logged"
journal=$state_root/brenmoor5082-log/brenmoor5082/journal.sqlite
[ -f "$journal" ] && pass "the journal is in the state folder" || fail "no journal at $journal"
unsaved=$(env -i PATH=/usr/bin:/bin $environment "${command[0]}" --list-runs 2>/dev/null)
[ -z "$unsaved" ] && pass "no unsaved runs" || fail "unsaved runs: $unsaved"

echo "$failures failure(s)"
[ "$failures" -eq 0 ]
