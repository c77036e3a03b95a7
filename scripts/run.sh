#!/usr/bin/env bash
# Installs what is missing, builds, and starts VESK.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build
# The credential store is the desktop's Secret Service; a session without one gets its own
# keyring daemon for the life of the app (it asks for no password: the keyring folder is
# created on first use, unlocked with the password in VESK_KEYRING_PASSWORD).
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || ! busctl --user status org.freedesktop.secrets >/dev/null 2>&1; then
  exec dbus-run-session -- bash -c '
    mkdir -p "$HOME/.local/share/keyrings"
    printf %s "${VESK_KEYRING_PASSWORD:-vesk}" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec ./build/vesk'
fi
exec ./build/vesk
