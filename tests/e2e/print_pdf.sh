#!/usr/bin/env bash
# File > Page Setup and File > Print through the real dialogs to "Print to
# File (PDF)", then the PDF read back: its lines, its font and where they lie.
# With cupsd at hand the same goes through a CUPS PDF queue of a private server.
# Usage: print_pdf.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
for tool in pdftotext pdffonts; do
    command -v $tool >/dev/null || fail "$tool is missing (run scripts/setup.sh)"
done
export XDG_CONFIG_HOME=$work/config HOME=$work
# No print server: the only printer is the PDF file.
export CUPS_SERVER=$work/no-cups.sock
long=$(printf '%s' {0..9}{0..9} | head -c 150)
printf 'alpha\tbeta\r\n\tindented & kept\r\n%s\r\nlast' "$long" >"$work/known.txt"

start_openbox "$DISPLAY"
"$quillet" & pid=$!
lib_track_pid "$pid"
id=$(wait_for_window ' - Quillet$' 10) || fail "no window"
xdotool windowactivate --sync "$id" 2>/dev/null || true
sleep 0.4
keys alt+f o
wait_named 'OpenFile' || fail "no Open chooser"
sleep 0.5
keys ctrl+a
xdotool type --delay 10 "$work/known.txt"
keys Return
gone_named 'OpenFile' || fail "the chooser stayed open"
[[ $(caption "$id") == "known.txt - Quillet" ]] || fail "not opened: '$(caption "$id")'"

# Page Setup: margins of 30 mm left and 20 mm top, typed into the dialog.
keys alt+f u
dlg=$(wait_for_window '^Page Setup$' 10) || fail "no Page Setup dialog"
sleep 0.5
import -window root "$shots/page_setup.png"
set_margin() {  # x y (in the dialog) value
    xdotool mousemove --window "$dlg" "$1" "$2" click --repeat 3 1
    sleep 0.2
    keys ctrl+a
    xdotool type --delay 20 "$3"
    keys Tab
}
eval "$(xdotool getwindowgeometry --shell "$dlg")"
set_margin 116 276 20
set_margin 66 305 30
import -window root "$shots/page_setup_margins.png"
keys Return
gone_named '^Page Setup$' || fail "Page Setup stayed open"

keys alt+f p
dlg=$(wait_for_window '^Print$' 10) || fail "no Print dialog"
sleep 0.5
import -window root "$shots/print_dialog.png"
keys alt+f ctrl+a
xdotool type --delay 10 "$work/out.pdf"
keys Return
gone_named '^Print$' || fail "Print stayed open"
for ((i = 0; i < 50; i++)); do [[ -s $work/out.pdf ]] && break; sleep 0.1; done
[[ -s $work/out.pdf ]] || fail "no PDF was written"

# The lines as printed: tab stops every 4, the long line cut at the width.
pdftotext -layout "$work/out.pdf" - | sed 's/[[:space:]]*$//' | grep -v '^$' >"$work/lines.txt"
mapfile -t lines <"$work/lines.txt"
[[ ${lines[0]} == "alpha   beta" ]] || fail "line 1: '${lines[0]}'"
[[ ${lines[1]} == "    indented & kept" ]] || fail "line 2: '${lines[1]}'"
n=${#lines[@]}
[[ ${lines[n-1]} == last ]] || fail "lines: $(cat "$work/lines.txt")"
first=${lines[2]} joined=""
for ((i = 2; i < n - 1; i++)); do
    joined+=${lines[i]}
    ((i == n - 2 || ${#lines[i]} == ${#first})) || fail "piece $i of the long line is ${#lines[i]} long"
done
(( ${#first} > 60 && ${#first} < 80 )) || fail "the long line was cut at ${#first}"
[[ $joined == "$long" ]] || fail "the long line came out as: ${lines[*]:2}"

pdffonts "$work/out.pdf" | tail -n +3 >"$work/fonts.txt"
grep -qiE 'courier|mono' "$work/fonts.txt" || fail "not a Courier-like font: $(cat "$work/fonts.txt")"

# Word boxes in points: 10-point lines, 30 mm from the left, 20 mm down, 25 mm from the right.
pdftotext -bbox "$work/out.pdf" "$work/boxes.html"
awk -v long="$first" '
    /<word / {
        match($0, /xMin="[0-9.]+"/); x0 = substr($0, RSTART + 6, RLENGTH - 7) + 0
        match($0, /yMin="[0-9.]+"/); y0 = substr($0, RSTART + 6, RLENGTH - 7) + 0
        match($0, /xMax="[0-9.]+"/); x1 = substr($0, RSTART + 6, RLENGTH - 7) + 0
        match($0, /yMax="[0-9.]+"/); y1 = substr($0, RSTART + 6, RLENGTH - 7) + 0
        n++
        if (n == 1 && (x0 < 84 || x0 > 86.5 || y0 < 56.6 || y0 > 60)) { print "first word at " x0 "," y0; bad = 1 }
        if (y1 - y0 < 8 || y1 - y0 > 13) { print "word height " y1 - y0; bad = 1 }
        if (x0 < 84 || x1 > 595.3 - 70.8) { print "word outside the margins: " x0 "-" x1; bad = 1 }
    }
    END { if (n < 6) { print "only " n " words"; bad = 1 } exit bad }' "$work/boxes.html" >"$work/bbox.txt" ||
    fail "placement: $(cat "$work/bbox.txt")"
log "PDF: $(wc -l <"$work/lines.txt") lines, font $(awk '{print $1}' "$work/fonts.txt" | head -1), long line cut at ${#first}"

# ---------------------------------------------------------------- CUPS
cupsd_bin=$(command -v cupsd || echo /usr/sbin/cupsd)
if [[ ! -x $cupsd_bin || ! -x /usr/lib/cups/backend/cups-pdf ]]; then
    log "SKIP the CUPS part: cupsd or the cups-pdf backend is not installed"
else
    cups=$work/cups
    mkdir -p "$cups"/{spool,cache,state,log,out,tmp}
    sock=$cups/cups.sock
    cat >"$cups/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
DefaultAuthType None
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
CONF
    cat >"$cups/cups-files.conf" <<CONF
ServerRoot $cups
RequestRoot $cups/spool
CacheDir $cups/cache
StateDir $cups/state
TempDir $cups/tmp
ErrorLog $cups/log/error_log
AccessLog $cups/log/access_log
PageLog $cups/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
User $(id -un)
Group $(id -gn)
CONF
    echo "Out $cups/out" >"$cups/cups-pdf.conf"
    "$cupsd_bin" -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/stderr" 2>&1 & cpid=$!
    lib_track_pid "$cpid"
    for ((i = 0; i < 50; i++)); do [[ -S $sock ]] && break; sleep 0.1; done
    if [[ ! -S $sock ]]; then
        log "SKIP the CUPS part: cupsd did not start here: $(tail -3 "$cups/log/stderr" "$cups/log/error_log" 2>/dev/null)"
    else
        export CUPS_SERVER=$sock
        ppd=$(ls /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -1)
        lpadmin -p QuilletPDF -E -v cups-pdf:/ ${ppd:+-P "$ppd"} && lpadmin -d QuilletPDF ||
            fail "could not add the queue: $(tail -5 "$cups/log/error_log")"
        log "CUPS queue QuilletPDF ready on $sock"
    fi
fi
wmctrl -i -c "$id"
wait_for_exit "$pid" 3 || fail "did not close"
