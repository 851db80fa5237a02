# shellcheck shell=bash
# The benchmarks' text file: 65,528 bytes, not 65,536, as that is the largest
# file the editor opens (a refused file would time the error box instead).
# Lines of 68 printable characters and CR LF, like a typical text file.
SAMPLE_SIZE=65528

# write_sample FILE
write_sample() {
    awk -v size="$SAMPLE_SIZE" 'BEGIN {
        split("the quick brown fox jumps over a lazy dog while seven bold " \
              "editors save plain text files line by line 0123456789 ,.;:!?", w, " ")
        n = length(w); seed = 1; total = 0
        while (total + 70 <= size) {
            line = ""
            while (length(line) < 68) {
                seed = (seed * 75 + 74) % 65537
                line = line w[seed % n + 1] " "
            }
            printf "%s\r\n", substr(line, 1, 68)
            total += 70
        }
        printf "%s\r\n", substr("last line of the sample", 1, size - total - 2)
    }' >"$1"
    [[ $(stat -c %s "$1") == "$SAMPLE_SIZE" ]] || die "sample file is $(stat -c %s "$1") bytes, not $SAMPLE_SIZE"
}
