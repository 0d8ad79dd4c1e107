# SPDX-FileCopyrightText: 2026 The Orvanta developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced: start_cups WORK starts a cupsd of its own under WORK (its config, spool, cache,
# state and logs there, a private domain socket, no system service assumed) with one
# virtual PDF printer, OrvantaPDF (cups-pdf, A4, the server's default), whose PDFs land in
# WORK/out. Sets CUPS_SERVER for the clients; returns 77 where CUPS or cups-pdf cannot run
# here (cups-pdf must be started as root and reads its instance's settings from
# /etc/cups), 1 when the server fails. stop_cups stops it and removes the instance's
# settings; the caller calls it on exit.
start_cups() {
  local work=$1 tool
  for tool in cupsd lpadmin lpstat lpinfo; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool missing"; return 77; }
  done
  [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "skipped: cups-pdf missing"; return 77; }
  [ "$(id -u)" -eq 0 ] && [ -w /etc/cups ] || { echo "skipped: cups-pdf needs root and /etc/cups"; return 77; }
  # The filters run as lp: they must reach the spool and the temporary files.
  chmod 755 "$work"
  mkdir -p "$work"/{etc,spool,cache,state,log,out,pdfspool}
  mkdir -p -m 1777 "$work/tmp"
  local socket=$work/cups.sock
  cat >"$work/etc/cupsd.conf" <<CONF
Listen $socket
LogLevel debug
WebInterface No
Browsing No
DefaultAuthType None
DefaultPolicy check
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy check>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$work/etc/cups-files.conf" <<CONF
ServerRoot $work/etc
RequestRoot $work/spool
CacheDir $work/cache
StateDir $work/state
TempDir $work/tmp
AccessLog $work/log/access_log
ErrorLog $work/log/error_log
PageLog $work/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
FileDevice No
Sandboxing Relaxed
SystemGroup root
CONF
  # cups-pdf reads an instance's settings from /etc/cups/cups-pdf-<instance>.conf, the
  # instance named by the printer's URI: this run's own, removed with the server.
  cups_instance="orvanta-check-$$"
  cups_instance_conf=/etc/cups/cups-pdf-$cups_instance.conf
  cat >"$cups_instance_conf" <<CONF
Out $work/out
AnonDirName $work/out
Spool $work/pdfspool
Log $work/log
Grp root
CONF
  cupsd -f -c "$work/etc/cupsd.conf" -s "$work/etc/cups-files.conf" >"$work/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  export CUPS_SERVER=$socket
  for _ in $(seq 100); do lpstat -r >/dev/null 2>&1 && break; sleep 0.1; done
  if ! lpstat -r >/dev/null 2>&1; then
    echo "skipped: cupsd does not start here: $(cat "$work/log/cupsd.out")"
    return 77
  fi
  local ppd
  ppd=$(lpinfo -m 2>/dev/null | awk '/cups-pdf\/CUPS-PDF_opt\.ppd/ {print $1; exit}')
  [ -n "$ppd" ] || { echo "FAIL: cupsd lists no cups-pdf driver"; return 1; }
  # The poppler-cairo renderer keeps the texts' Unicode through the PostScript that
  # cups-pdf takes (the default one turns them into glyphs without text).
  lpadmin -p OrvantaPDF -E -v "cups-pdf:/$cups_instance" -m "$ppd" -o PageSize=A4 -o Resolution=150dpi \
    -o pdftops-renderer-default=pdftocairo 2>/dev/null
  lpadmin -d OrvantaPDF
  lpstat -p OrvantaPDF >/dev/null
}

# Waits up to 120 s until the queue is empty and WORK/out holds COUNT PDFs.
wait_for_pdfs() {
  local work=$1 count=$2
  for _ in $(seq 1200); do
    [ -z "$(lpstat -o OrvantaPDF 2>/dev/null)" ] && [ "$(find "$work/out" -name '*.pdf' | wc -l)" -ge "$count" ] && break
    sleep 0.1
  done
  if [ -n "$(lpstat -o OrvantaPDF 2>/dev/null)" ] || [ "$(find "$work/out" -name '*.pdf' | wc -l)" -ne "$count" ]; then
    grep -E '^E ' "$work/log/error_log" | tail -n 5
    echo "FAIL: the queue did not make $count PDF(s): $(ls "$work/out")"
    return 1
  fi
}

stop_cups() {
  if [ -n "${cupsd_pid:-}" ]; then
    kill "$cupsd_pid" 2>/dev/null || true
    wait "$cupsd_pid" 2>/dev/null || true
    cupsd_pid=""
  fi
  [ -n "${cups_instance_conf:-}" ] && rm -f "$cups_instance_conf"
  return 0
}
