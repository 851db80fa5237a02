# The kills mode of scripts/storm.sh, sourced by it once the display, the
# folders and $program are set up. Only letters, spaces and BackSpace at the
# end of the text are typed, so the text after every key is known: each is
# noted with the time its key had been sent. After a SIGKILL at time K, the
# copy offered must equal a text that stood at some moment in
# [K - 2000 ms - slack, K]; the slack covers a key's way from xdotool to the
# program. Not a test itself.
# shellcheck shell=bash
now_ms() { echo $(($(date +%s%N) / 1000000)); }
slack=200
read_text() {
    xdotool key --delay 30 ctrl+a ctrl+c
    sleep 0.3
    timeout 5 xclip -o -selection clipboard 2>/dev/null
    xdotool key ctrl+End
}
# Starts the program; with a copy expected, waits for the offer and takes it.
start_and_take() {
    local box i
    launch
    box=
    for ((i = 0; i < 50; i++)); do
        box=$(xdotool search --onlyvisible --name '^Quillet$' 2>/dev/null | head -n 1)
        [[ -n $box ]] && break
        sleep 0.1
    done
    [[ -n $box ]] || return 1
    xdotool windowactivate --sync "$box" key Return 2>/dev/null
    sleep 0.5
    return 0
}

text=""
kills=0
launch
log "kill storm of ${seconds} s, seed $seed"
end=$((SECONDS + seconds))
while ((SECONDS < end)); do
    xdotool windowactivate --sync "$id" 2>/dev/null
    xdotool key ctrl+End
    states=("$text")
    times=($(now_ms))
    typing_until=$(($(now_ms) + 500 + RANDOM % 5000))
    while (($(now_ms) < typing_until)); do
        case $((RANDOM % 8)) in
        0) key=BackSpace; text=${text%?} ;;
        1) key=space; text+=" " ;;
        *) letter=$(printf "\\x$(printf %x $((97 + RANDOM % 26)))"); key=$letter; text+=$letter ;;
        esac
        xdotool key "$key"
        states+=("$text")
        times+=($(now_ms))
        sleep "0.0$((RANDOM % 10))"
        ((RANDOM % 15 == 0)) && sleep "$((RANDOM % 3)).$((RANDOM % 10))"
    done
    # Mostly in the middle of typing, where the copy lags the text most.
    if ((RANDOM % 3 == 0)); then sleep "$((RANDOM % 3)).$((RANDOM % 10))"; else sleep "0.$((RANDOM % 10))"; fi
    killed_at=$(now_ms)
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    ((kills++))
    if start_and_take; then
        id=$(wait_for_window ' - Quillet$' 20) || die "no window after the offer (seed $seed)"
        xdotool windowactivate --sync "$id" 2>/dev/null
        got=$(read_text)
    else
        got="(nothing offered)"
    fi
    # A text stood from its key until the next key's time (the kill for the last).
    match=-1
    for ((i = ${#states[@]} - 1; i >= 0; i--)); do
        until=$killed_at
        ((i + 1 < ${#times[@]})) && until=$((times[i + 1] + slack))
        ((until < killed_at - 2000 - slack)) && break
        if [[ ${states[i]} == "$got" ]]; then match=$i; break; fi
    done
    if ((match < 0)); then
        [[ $got == "(nothing offered)" && -z ${states[-1]} && -z ${states[0]} ]] && { text=""; continue; }
        die "kill $kills: the start offered '$got'; the text at the kill was '${states[-1]}' (seed $seed)"
    fi
    age=0  # how long before the kill that text last stood
    ((match + 1 < ${#times[@]})) && age=$((killed_at - times[match + 1]))
    log "kill $kills: the last key $((killed_at - times[-1])) ms before it; restored the text of $age ms before the kill (${#got} bytes)"
    text=$got
done
kill -KILL "$pid" 2>/dev/null
log "$kills kills, each restart offered the text of at most 2 s before its kill (seed $seed)"
