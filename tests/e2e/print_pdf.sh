#!/usr/bin/env bash
# File > Page Setup and File > Print through the real dialogs to "Print to
# File (PDF)", then the PDF read back: its lines, its font and where they lie.
# Then the same through a CUPS queue of a print server the test starts itself,
# whose backend writes the job as it comes (a PDF) into the test's folder.
# Usage: print_pdf.sh QUILLET (DISPLAY set by the test run)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"; lib_cleanup' EXIT
for tool in pdftotext pdffonts pdfinfo; do
    command -v $tool >/dev/null || fail "$tool is missing (run scripts/setup.sh)"
done
export XDG_CONFIG_HOME=$work/config HOME=$work
# No print server at first: the only printer is the PDF file.
export CUPS_SERVER=$work/no-cups.sock
long=$(printf '%s' {0..9}{0..9} | head -c 150)
printf 'alpha\tbeta\r\n\tindented & kept\r\n%s\r\nlast' "$long" >"$work/known.txt"

# Starts the program and opens the known text; sets pid and id.
start_with_text() {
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
}

stop_program() {
    wmctrl -i -c "$id"
    wait_for_exit "$pid" 3 || fail "did not close"
}

# check_pdf FILE LEFT TOP RIGHT (margins in points): the lines as printed, tab
# stops every 4, the long line cut at the width, 10-point Courier-like type,
# every word within the margins.
check_pdf() {
    local pdf=$1 left=$2 top=$3 right=$4 n i first joined
    pdftotext -layout "$pdf" - | sed 's/[[:space:]]*$//' | grep -v '^$' >"$work/lines.txt"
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
    ((${#first} > 60 && ${#first} < 130)) || fail "the long line was cut at ${#first}"
    [[ $joined == "$long" ]] || fail "the long line came out as: ${lines[*]:2}"

    pdffonts "$pdf" | tail -n +3 >"$work/fonts.txt"
    grep -qiE 'courier|mono' "$work/fonts.txt" || fail "not a Courier-like font: $(cat "$work/fonts.txt")"

    pdftotext -bbox "$pdf" "$work/boxes.html"
    awk -v left="$left" -v top="$top" -v right="$right" '
        /<page / { match($0, /width="[0-9.]+"/); pw = substr($0, RSTART + 7, RLENGTH - 8) + 0 }
        /<word / {
            match($0, /xMin="[0-9.]+"/); x0 = substr($0, RSTART + 6, RLENGTH - 7) + 0
            match($0, /yMin="[0-9.]+"/); y0 = substr($0, RSTART + 6, RLENGTH - 7) + 0
            match($0, /xMax="[0-9.]+"/); x1 = substr($0, RSTART + 6, RLENGTH - 7) + 0
            match($0, /yMax="[0-9.]+"/); y1 = substr($0, RSTART + 6, RLENGTH - 7) + 0
            n++
            if (n == 1 && (x0 < left - 1 || x0 > left + 1.5 || y0 < top - 0.5 || y0 > top + 4)) {
                print "first word at " x0 "," y0; bad = 1
            }
            if (y1 - y0 < 8 || y1 - y0 > 13) { print "word height " y1 - y0; bad = 1 }
            if (x0 < left - 1 || x1 > pw - right + 0.5) { print "word outside the margins: " x0 "-" x1; bad = 1 }
        }
        END { if (n < 6) { print "only " n " words"; bad = 1 } exit bad }' "$work/boxes.html" >"$work/bbox.txt" ||
        fail "placement in $pdf: $(cat "$work/bbox.txt")"
    log "$(basename "$pdf"): $(wc -l <"$work/lines.txt") lines, font $(awk '{print $1}' "$work/fonts.txt" | head -1), long line cut at ${#first}"
}

wait_file() {
    local i
    for ((i = 0; i < 100; i++)); do [[ -s $1 ]] && return 0; sleep 0.1; done
    return 1
}

start_openbox "$DISPLAY"
start_with_text

# Page Setup: margins of 20 mm top and 30 mm left typed into the dialog.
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
set_margin 116 276 20
set_margin 66 305 30
xdotool mousemove --window "$dlg" 32 208 click 1  # Landscape
sleep 0.3
import -window root "$shots/page_setup_margins.png"
keys Return
gone_named '^Page Setup$' || fail "Page Setup stayed open"

keys alt+f p
wait_for_window '^Print$' 10 >/dev/null || fail "no Print dialog"
sleep 0.5
import -window root "$shots/print_dialog.png"
keys alt+f ctrl+a
xdotool type --delay 10 "$work/out.pdf"
keys Return
gone_named '^Print$' || fail "Print stayed open"
wait_file "$work/out.pdf" || fail "no PDF was written"
# Landscape A4; 30 mm left, 20 mm top, 25 mm right, in points.
pdfinfo "$work/out.pdf" | grep -qE '^Page size: *(841.89|842) x 595' ||
    fail "not landscape A4: $(pdfinfo "$work/out.pdf" | grep '^Page size')"
check_pdf "$work/out.pdf" 85.04 56.69 70.87
stop_program

# ---------------------------------------------------------------- CUPS
cupsd_bin=$(command -v cupsd || echo /usr/sbin/cupsd)
if [[ ! -x $cupsd_bin ]] || ! command -v lpadmin >/dev/null; then
    log "SKIP the CUPS part: cupsd is not installed"
    exit 0
fi
cups=$work/cups
mkdir -p "$cups"/{spool,cache,state,log,out,tmp,bin/backend}
chmod 755 "$work" "$cups"
chmod 777 "$cups/out"
for d in filter daemon cgi-bin monitor notifier; do
    [[ -e /usr/lib/cups/$d ]] && ln -s "/usr/lib/cups/$d" "$cups/bin/$d"
done
cat >"$cups/bin/backend/pdfout" <<'BACKEND'
#!/bin/sh
# Writes the job as it comes to the file the device URI names.
[ $# -eq 0 ] && { echo 'file pdfout "Unknown" "PDF file"'; exit 0; }
out=${DEVICE_URI#pdfout:}
if [ -n "$6" ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi && mv "$out.part" "$out"
BACKEND
chmod 755 "$cups/bin/backend/pdfout"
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
Printcap $cups/printcap
ServerBin $cups/bin
DataDir /usr/share/cups
CONF
"$cupsd_bin" -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" >"$cups/log/stderr" 2>&1 & cpid=$!
lib_track_pid "$cpid"
for ((i = 0; i < 50; i++)); do [[ -S $sock ]] && break; sleep 0.1; done
if [[ ! -S $sock ]]; then
    log "SKIP the CUPS part: cupsd cannot run here: $(cat "$cups/log/stderr" "$cups/log/error_log" 2>/dev/null | tail -3)"
    exit 0
fi
export CUPS_SERVER=$sock
lpadmin -p QuilletPDF -E -v "pdfout:$cups/out/job.pdf" -m raw 2>/dev/null && lpadmin -d QuilletPDF ||
    fail "could not add the queue: $(tail -5 "$cups/log/error_log")"

start_with_text
keys alt+f p
wait_for_window '^Print$' 10 >/dev/null || fail "no Print dialog with CUPS"
sleep 0.5
import -window root "$shots/print_dialog_cups.png"
keys Return
gone_named '^Print$' || fail "Print stayed open"
wait_file "$cups/out/job.pdf" || fail "the queue wrote nothing: $(tail -5 "$cups/log/error_log")"
[[ $(head -c 5 "$cups/out/job.pdf") == %PDF- ]] || fail "the queue's output is not a PDF"
# The default margins: 25 mm, or an inch where the locale measures in inches
# (72 points, within check_pdf's allowance).
check_pdf "$cups/out/job.pdf" 70.87 70.87 70.87

# Margins that leave no room for a character: the job is abandoned, and the
# queue gets nothing.
rm -f "$cups/out/job.pdf"
keys alt+f u
dlg=$(wait_for_window '^Page Setup$' 10) || fail "no Page Setup dialog"
sleep 0.5
set_margin 66 305 185
import -window root "$shots/page_setup_huge.png"
keys Return
gone_named '^Page Setup$' || fail "Page Setup stayed open"
keys alt+f p
wait_for_window '^Print$' 10 >/dev/null || fail "no Print dialog"
sleep 0.5
keys Return
wait_prompt || fail "no message for margins too large; printed: $(ls $cups/out) $(lpstat -W all -o)"
import -window root "$shots/margins_too_large.png"
keys Return
sleep 2
[[ ! -e $cups/out/job.pdf ]] || fail "the abandoned job was printed"
[[ $(lpstat -W completed -o | wc -l) == 1 && -z $(lpstat -o) ]] ||
    fail "the queue has jobs: $(lpstat -W all -o)"
log "CUPS: one job printed, the abandoned one never reached the queue"

# Back to margins that fit; then "Print to File (PDF)" chosen among the queues
# is where the next Print dialog starts.
keys alt+f u
dlg=$(wait_for_window '^Page Setup$' 10) || fail "no Page Setup dialog"
sleep 0.5
set_margin 66 305 30
keys Return
gone_named '^Page Setup$' || fail "Page Setup stayed open"
for round in chosen kept; do
    rm -f "$work/file.pdf"
    keys alt+f p
    wait_for_window '^Print$' 10 >/dev/null || fail "no Print dialog ($round)"
    sleep 0.5
    if [[ $round == chosen ]]; then
        keys alt+n End  # the printer box; the file is its last entry
        keys alt+f ctrl+a
        xdotool type --delay 10 "$work/file.pdf"
    fi
    import -window root "$shots/print_dialog_file_$round.png"
    keys Return
    gone_named '^Print$' || fail "Print stayed open ($round)"
    wait_file "$work/file.pdf" || fail "no PDF file ($round); queue: $(lpstat -W all -o)"
done
[[ $(lpstat -W completed -o | wc -l) == 1 && -z $(lpstat -o) ]] ||
    fail "a print meant for the file went to the queue: $(lpstat -W all -o)"
log "CUPS: the file chosen over the queues stays chosen"
stop_program
