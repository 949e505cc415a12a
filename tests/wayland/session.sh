#!/usr/bin/env bash
# A headless Wayland desktop for the end-to-end tests: sway on a virtual
# 1024x768 output, a session bus of its own, waybar with only its tray at the
# top left (so the first tray icon sits at a known place), and wayvnc on
# 127.0.0.1:PORT, through which a test moves the pointer and types.
#
#   session.sh [--no-tray] DIR PORT
#
# sway refuses to run as root: run as root, this makes the system user
# kestrix-wl when it is missing and runs the session as that user; run as
# anyone else, the session is that user's own. DIR is made for the session
# (owned by its user, mode 0700) and holds its configuration, its
# XDG_RUNTIME_DIR (DIR/runtime) and the logs. Once sway is up, its
# environment (WAYLAND_DISPLAY, SWAYSOCK, DBUS_SESSION_BUS_ADDRESS, ...) is
# written to DIR/session.env, one VAR=value a line. The script stays in the
# foreground until sway ends (`swaymsg exit`).
#
# Exits 77 when the session's user cannot be had, 2 on wrong use.
set -euo pipefail

tray=yes
if [ "${1:-}" = "--no-tray" ]; then
  tray=no
  shift
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 [--no-tray] DIR PORT" >&2
  exit 2
fi
dir=$1
port=$2
user=kestrix-wl

tools=(sway swaymsg wayvnc dbus-run-session)
[ "$tray" = yes ] && tools+=(waybar)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "session.sh: $tool is not installed" >&2; exit 1; }
done

if [ "$(id -u)" -eq 0 ]; then
  if ! id -u "$user" >/dev/null 2>&1; then
    if ! useradd --system --create-home --shell /usr/sbin/nologin \
      --comment "Kestrix Wayland tests" "$user"; then
      echo "session.sh: cannot make the user $user that runs sway (sway refuses root)" >&2
      exit 77
    fi
  fi
  as_user() { runuser -u "$user" -- "$@"; }
else
  user=$(id -un)
  as_user() { "$@"; }
fi

mkdir -p "$dir/runtime"
chmod 0700 "$dir" "$dir/runtime"

# No bar of sway's own, and the keyboard focus left where the windows put
# it, wherever the pointer goes.
cat >"$dir/sway.config" <<EOF
output HEADLESS-1 resolution 1024x768 position 0 0
focus_follows_mouse no
exec wayvnc --output=HEADLESS-1 127.0.0.1 $port >'$dir/wayvnc.log' 2>&1
EOF
if [ "$tray" = yes ]; then
  cat >"$dir/waybar.json" <<'EOF'
{
  "layer": "top",
  "position": "top",
  "height": 32,
  "spacing": 0,
  "modules-left": ["tray"],
  "modules-center": [],
  "modules-right": [],
  "tray": { "icon-size": 24, "spacing": 8 }
}
EOF
  cat >"$dir/waybar.css" <<'EOF'
* { border: none; border-radius: 0; min-height: 0; margin: 0; padding: 0; }
window#waybar { background: #2b3a4a; }
#tray { padding: 0 4px; }
EOF
  echo "exec waybar --config '$dir/waybar.json' --style '$dir/waybar.css' >'$dir/waybar.log' 2>&1" \
    >>"$dir/sway.config"
fi
# Last: what sway's own children see, for the test's tools to use.
echo "exec env >'$dir/session.env.new' && mv '$dir/session.env.new' '$dir/session.env'" \
  >>"$dir/sway.config"

# A session bus of its own that starts no services: nothing outlives the
# session, and nothing is on it but what the session started.
cat >"$dir/session-bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=$dir/runtime/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

if [ "$(id -u)" -eq 0 ]; then
  chown -R "$user:" "$dir"
fi

# Only what a desktop session has, not the caller's display, bus or home;
# no accessibility bus and no settings service, which nothing here needs.
session_env=(env -i "PATH=$PATH" "HOME=$(getent passwd "$user" | cut -d: -f6)" "USER=$user"
  "LANG=${LANG:-C.UTF-8}" "XDG_RUNTIME_DIR=$dir/runtime"
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory)
cd "$dir"
as_user "${session_env[@]}" dbus-run-session --config-file="$dir/session-bus.conf" -- \
  sway --config "$dir/sway.config" >"$dir/sway.log" 2>&1
