#!/usr/bin/env bash
# Linux: the installer on a machine of several accounts, run unattended ("update") on a private X
# display, as root (the script must be root; otherwise every case is skipped):
# - as root on a user's behalf (sudo's variables; the user's home comes from a password database
#   the script gives that process alone, in a mount namespace of its own): the user's records,
#   links, icon, autostart entry and the installer's log land in the user's home, owned by the
#   user; nothing per-user in root's home;
# - as root for no user: the machine's records only, the log in root's own folder; and silently
#   with no display at all;
# - two accounts in turn, and root after them, all in the shared temporary folder: each installs,
#   and nothing the one before left stands in the next one's way;
# - a sudo run while the same user's plain run holds the single-instance guard ends on its own.
# Usage: accounts.sh <build tree> <installer>
set -uo pipefail
build=$(realpath "$1")
source_installer=$2
. "$(dirname "$(readlink -f "$0")")/lib.sh"

# The desktop's user of the sudo cases is "nobody", whose home the script's password database puts
# in the scratch folder; the second account has no name at all (a plain run needs none).
user_id=65534
second_id=54329

if [ "$(id -u)" -ne 0 ]; then
  e2e_skip accounts "the accounts need root to be switched"
  exit 0
fi

E2E_WINDOW_WAIT=45
work=$(mktemp -d /tmp/tw-accounts.XXXXXX)
chmod 755 "$work"
E2E_LOG=$build/e2e-accounts-linux.log
: >"$E2E_LOG"
# Left behind only in the shared temporary folder: the accounts' own folders of this script's
# accounts (root's are shared with the other tests).
# shellcheck disable=SC2016 # expanded when the script ends
E2E_CLEANUP_EXTRA='pkill -KILL -f "^$work/" 2>/dev/null; rm -rf "$work" /tmp/Install-Tarnwick-$user_id /tmp/Install-Tarnwick-$second_id /tmp/Brannock-runtime-$user_id /tmp/Brannock-runtime-$second_id'
e2e_start_display

mkdir -p "$work/bin" "$work/system" "$work/root-home"
installer=$work/bin/installer
# A fresh copy for each run: an unattended update deletes its own program when it ends.
fresh_installer() {
  cp "$source_installer" "$installer"
  chmod 755 "$installer"
}
home=$work/home
mkdir -p "$home/Desktop"
chown -R "$user_id:$user_id" "$home"
second_home=$work/second-home
mkdir -p "$second_home"
chown "$second_id:$second_id" "$second_home"
# nobody's entry with the scratch home, the rest as the machine has it.
awk -F: -v OFS=: -v id="$user_id" -v home="$home" '$3 == id { $6 = home } { print }' /etc/passwd >"$work/passwd"
installed=$work/system/opt/Brannock/Tarnwick

# The environment every run starts from: root's own home and no folders of the session.
base_env=(env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DISPLAY="$DISPLAY" TW_SYSTEM_ROOT="$work/system")

# with_passwd <command...>: the command in a mount namespace of its own that sees the script's
# password database. A chroot's root is no mount point, and a namespace cannot be made there.
with_passwd() {
  # shellcheck disable=SC2016 # the inner shell's own arguments
  unshare -m sh -c 'mount --bind "$1" /etc/passwd && shift && exec "$@"' sh "$work/passwd" "$@"
}
private_passwd=yes
with_passwd true 2>/dev/null || private_passwd=

# as_root_for_user <command...>: run as root on behalf of the user, as sudo leaves it, with the
# script's password database where the machine allows one.
as_root_for_user() {
  local runner=()
  [ -n "$private_passwd" ] && runner=(with_passwd)
  "${runner[@]}" "${base_env[@]}" HOME="$work/root-home" SUDO_UID="$user_id" SUDO_GID="$user_id" SUDO_USER=nobody "$@"
}
as_root_for_nobody() { "${base_env[@]}" HOME="$work/root-home" "$@"; }
# as_account <id> <home> <command...>: a plain run of that account, in the shared temporary folder
# and with no session folder of its own, as on a machine without a login manager's.
as_account() {
  local id=$1 folder=$2; shift 2
  setpriv --reuid="$id" --regid="$id" --clear-groups "${base_env[@]}" HOME="$folder" "$@"
}

# run_update <who> <runner...>: an unattended update that must end on its own, successfully.
run_update() {
  local who=$1 code; shift
  fresh_installer
  "$@" "$installer" update >>"$E2E_LOG" 2>&1 &
  pid=$!
  e2e_wait 90 e2e_gone "$pid" || e2e_fail "$who: the update did not finish on its own"
  wait "$pid"; code=$?
  [ "$code" -eq 0 ] || e2e_fail "$who: the update ended with code $code"
  pkill -KILL -f "^$installed/" 2>/dev/null
  return 0
}

# owned_by <id> <path...>: each path exists and is owned by that account.
owned_by() {
  local id=$1 path; shift
  for path in "$@"; do
    [ -e "$path" ] || e2e_fail "missing: $path"
    [ "$(stat -c %u "$path")" = "$id" ] || e2e_fail "$path belongs to $(stat -c %u "$path"), not $id"
  done
}

# value <database> <key> <name>: a value of the records' database.
value() {
  python3 - "$@" <<'EOF'
import sqlite3, sys
db = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
row = db.execute("SELECT data FROM registry_values WHERE key = ? AND name = ?", (sys.argv[2], sys.argv[3])).fetchone()
print("" if row is None else row[0])
EOF
}

run_key='Software\Microsoft\Windows\CurrentVersion\Run'
version_key='Software\Brannock\Tarnwick\version'
user_db=$home/.config/Brannock/HKEY_CURRENT_USER.db

# The run as root on behalf of the user.
root_for_a_user() {
  # The user had autostart on: the Run record and the desktop's autostart entry, both the user's.
  mkdir -p "$home/.config/Brannock" "$home/.config/autostart"
  python3 - "$user_db" "$run_key" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executescript("CREATE TABLE keys (path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY);"
                 "CREATE TABLE registry_values (key TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE,"
                 " type INTEGER NOT NULL, data, PRIMARY KEY (key, name));")
parts = sys.argv[2].split("\\")
db.executemany("INSERT INTO keys VALUES (?)", [("\\".join(parts[:i + 1]),) for i in range(len(parts))])
db.execute("INSERT INTO registry_values VALUES (?, 'Tarnwick', 1, '\"/earlier/tarnwick\" -auto')", (sys.argv[2],))
db.commit()
EOF
  printf '[Desktop Entry]\nType=Application\nExec=/earlier/tarnwick -auto\n' >"$home/.config/autostart/tarnwick.desktop"
  chown -R "$user_id:$user_id" "$home/.config"
  run_update "the run for the user" as_root_for_user

  [ "$(value "$user_db" "$version_key" current)" = 1.7.4 ] || e2e_fail "no version record in the user's records"
  [ "$(value "$user_db" "$run_key" Tarnwick)" = "\"$installed/tarnwick\" -auto" ] || e2e_fail "the user's Run record: $(value "$user_db" "$run_key" Tarnwick)"
  grep -q "^Exec=.*$installed/tarnwick" "$home/.config/autostart/tarnwick.desktop" || e2e_fail "the user's autostart entry was not renewed"
  owned_by "$user_id" "$user_db" "$home/.config/autostart/tarnwick.desktop" "$home/Desktop/Varnholt.desktop" \
    "$home/.local/share/applications/Brannock/Tarnwick/Varnholt.desktop" "$home/.local/share/applications/Brannock" \
    "$home/.local/share/icons/hicolor" "$home/.local/share/Brannock/Pluvex/log/installer.log"
  found=$(find "$home" ! -user "$user_id" -print -quit)
  [ -z "$found" ] || e2e_fail "made in the user's home as another account: $found"
  grep -q "per-user records for the desktop's user nobody" "$home/.local/share/Brannock/Pluvex/log/installer.log" \
    || e2e_fail "the log does not say whose records the run wrote"
  # (GLib keeps a settings cache in the process's home: a library's, not the installer's.)
  found=$(find "$work/root-home" -mindepth 1 -not -path "$work/root-home/.cache*" -print -quit)
  [ -z "$found" ] || e2e_fail "per-user work in root's home: $found"
  [ "$(value "$work/system/var/lib/Brannock/HKEY_LOCAL_MACHINE.db" "$version_key" current)" = 1.7.4 ] || e2e_fail "no machine record"
}

if [ -n "$private_passwd" ]; then
  e2e_step "root on behalf of a user"
  root_for_a_user
else
  e2e_skip root_for_a_user "this machine cannot give a process a password database of its own (a chroot's root is no mount point)"
fi

e2e_step "root for no user"
rm -rf "$work/system/opt" "$work/system/var"
before=$(find "$home" | sort | md5sum)
run_update "the run for nobody" as_root_for_nobody
[ "$(value "$work/system/var/lib/Brannock/HKEY_LOCAL_MACHINE.db" "$version_key" current)" = 1.7.4 ] || e2e_fail "no machine record for nobody's run"
[ -f "$work/root-home/.local/share/Brannock/Pluvex/log/installer.log" ] || e2e_fail "no log in root's own folder"
found=$(find "$work/root-home" -mindepth 1 -not -path "$work/root-home/.local*" -not -path "$work/root-home/.cache*" -print -quit)
[ -z "$found" ] || e2e_fail "per-user records for nobody: $found"
[ "$(find "$home" | sort | md5sum)" = "$before" ] || e2e_fail "the run for nobody changed the user's home"

e2e_step "a silent run as root for no user with no display, as a deployment tool's service starts it"
rm -rf "$work/system/opt" "$work/system/var"
fresh_installer
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TW_SYSTEM_ROOT="$work/system" HOME="$work/root-home" \
  timeout 90 "$installer" --silent --no-launch >>"$E2E_LOG" 2>&1
code=$?
[ "$code" -eq 0 ] || e2e_fail "the silent run with no display ended with code $code"
[ -x "$installed/tarnwick" ] || e2e_fail "the silent run with no display installed nothing"
[ "$(value "$work/system/var/lib/Brannock/HKEY_LOCAL_MACHINE.db" "$version_key" current)" = 1.7.4 ] || e2e_fail "no machine record for the silent run"
[ "$(find "$home" | sort | md5sum)" = "$before" ] || e2e_fail "the silent run for nobody changed the user's home"

e2e_step "two accounts in turn, then root, in the shared temporary folder"
rm -rf "$work/system/opt" "$work/system/var"
for account in "$user_id:$home" "$second_id:$second_home"; do
  run_update "the run of account ${account%%:*}" as_account "${account%%:*}" "${account#*:}"
  [ -x "${account#*:}/.local/share/Brannock/Tarnwick/tarnwick" ] || e2e_fail "account ${account%%:*} has no product"
  pkill -KILL -f "^${account#*:}/" 2>/dev/null
done
run_update "root after the accounts" as_root_for_nobody
[ -x "$installed/tarnwick" ] || e2e_fail "root's run installed nothing"
for id in "$user_id" "$second_id"; do
  [ -d "/tmp/Install-Tarnwick-$id" ] && owned_by "$id" "/tmp/Install-Tarnwick-$id"
done
[ -d /tmp/Install-Tarnwick ] && [ "$(stat -c %u /tmp/Install-Tarnwick)" != 0 ] \
  && e2e_fail "an account's staging folder under the shared name"

e2e_step "a sudo run while the user's plain run holds the guard"
fresh_installer
as_account "$user_id" "$home" "$installer" >>"$E2E_LOG" 2>&1 &
plain=$!
e2e_wait "$E2E_WINDOW_WAIT" e2e_has_window || e2e_fail "the plain run shows no window"
as_root_for_user "$installer" update >>"$E2E_LOG" 2>&1 &
second=$!
e2e_wait 20 e2e_gone "$second" || e2e_fail "the sudo run beside the plain one keeps running"
wait "$second" || e2e_fail "the sudo run beside the plain one failed"
kill -0 "$plain" 2>/dev/null || e2e_fail "the plain run ended too"
owned_by "$user_id" "/tmp/Brannock-runtime-$user_id"
kill "$plain" 2>/dev/null
echo "accounts passed"
