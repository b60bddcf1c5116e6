# Shared by scripts/sandbox, scripts/test, scripts/measure and scripts/demo: fresh folders for
# HOME and XDG, and the session services Pinnet talks to, each checked to be up; a service that
# does not come up ends the caller with a message rather than being silently waited for.
# Source it; the functions exit on failure.

# sandbox_folders ROOT: HOME and the XDG folders inside ROOT, exported.
sandbox_folders() {
  local root=$1
  export HOME=$root/home XDG_CONFIG_HOME=$root/config XDG_DATA_HOME=$root/data \
         XDG_CACHE_HOME=$root/cache XDG_STATE_HOME=$root/state XDG_RUNTIME_DIR=$root/run
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
           "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# sandbox_fail MESSAGE: says what went wrong and stops.
sandbox_fail() {
  echo "sandbox: $*" >&2
  exit 1
}

# sandbox_wait_for_name BUS-NAME WHAT [SECONDS]: waits until BUS-NAME has an owner on the
# session bus, or fails naming WHAT.
sandbox_wait_for_name() {
  local name=$1 what=$2 seconds=${3:-10} i
  for ((i = 0; i < seconds * 20; i++)); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner "string:$name" 2>/dev/null | grep -q 'boolean true'; then
      return 0
    fi
    sleep 0.05
  done
  sandbox_fail "$what ($name) did not come up on the session bus within ${seconds} s"
}

# sandbox_wait_for_http URL WHAT PID: waits until URL answers, or fails naming WHAT (at once
# when PID, the server's process, has ended).
sandbox_wait_for_http() {
  local url=$1 what=$2 pid=$3 i
  for ((i = 0; i < 100; i++)); do
    curl -s -o /dev/null "$url" && return 0
    kill -0 "$pid" 2>/dev/null || sandbox_fail "$what ended before it answered at $url"
    sleep 0.05
  done
  sandbox_fail "$what did not answer at $url within 5 s"
}

# sandbox_start_keyring: a gnome-keyring on the session bus, unlocked with a throwaway
# password, as the Secret Service. Adds its pid to the array sandbox_pids.
sandbox_start_keyring() {
  command -v gnome-keyring-daemon >/dev/null || sandbox_fail "gnome-keyring is not installed (scripts/deps)"
  # The keyring forks its daemon and prints its environment.
  eval "$(printf 'throwaway\n' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)"
  export GNOME_KEYRING_CONTROL
  [ -n "${GNOME_KEYRING_PID:-}" ] && sandbox_pids+=("$GNOME_KEYRING_PID")
  sandbox_wait_for_name org.freedesktop.secrets "the keyring (gnome-keyring)"
}

# sandbox_start_tray: a StatusNotifierWatcher, the registry of a tray host.
sandbox_start_tray() {
  command -v status-notifier-watcher >/dev/null || sandbox_fail "status-notifier-watcher is not installed (scripts/deps)"
  status-notifier-watcher >/dev/null 2>&1 &
  sandbox_pids+=($!)
  sandbox_wait_for_name org.kde.StatusNotifierWatcher "the tray watcher (status-notifier-watcher)"
}

sandbox_pids=()
sandbox_stop() {
  local p
  for p in "${sandbox_pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  return 0
}
