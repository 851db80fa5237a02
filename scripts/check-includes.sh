#!/usr/bin/env bash
# Usage: scripts/check-includes.sh [ROOT]
# The editor's code may include only <platform/...>, its own headers and
# the C++ standard library; anything else (Qt above all) belongs behind
# platform/. Lists each offending file:line and exits 1 if there is one.
set -euo pipefail

root=${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
root=$(cd "$root" && pwd)

# Folders that hold editor code; the names double as <folder/...> roots.
folders=(app framework gdi bars editor files search print settings about res)

# C++20 standard library headers, and the C library as <cxxx>. The
# <xxx.h> spellings are left out on purpose: use <cstdio>, not <stdio.h>.
std_headers=(
    algorithm any array atomic barrier bit bitset charconv chrono codecvt
    compare complex concepts condition_variable coroutine deque exception
    execution filesystem format forward_list fstream functional future
    initializer_list iomanip ios iosfwd iostream istream iterator latch
    limits list locale map memory memory_resource mutex new numbers numeric
    optional ostream queue random ranges ratio regex scoped_allocator
    semaphore set shared_mutex source_location span sstream stack stdexcept
    stop_token streambuf string string_view strstream syncstream
    system_error thread tuple type_traits typeindex typeinfo unordered_map
    unordered_set utility valarray variant vector version
    cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath
    csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime
    cuchar cwchar cwctype
)
declare -A is_std=() is_folder=()
for h in "${std_headers[@]}"; do is_std[$h]=1; done
for f in "${folders[@]}"; do is_folder[$f]=1; done

# A quoted include is ours if it names a file of these folders, looked
# up the way the compiler does: beside the includer, then from the root.
ours() {
    local dir=$1 name=$2 cand real top
    for cand in "$dir/$name" "$root/$name"; do
        [[ -f $cand ]] || continue
        real=$(realpath -m "$cand")
        [[ $real == "$root"/* ]] || continue
        top=${real#"$root"/}
        top=${top%%/*}
        [[ -n ${is_folder[$top]:-} ]] && return 0
    done
    return 1
}

bad=0
report() {
    printf '%s:%s: %s\n' "$1" "$2" "$3"
    bad=1
}

dirs=()
for f in "${folders[@]}"; do
    [[ -d $root/$f ]] && dirs+=("$root/$f")
done
((${#dirs[@]} > 0)) || { echo "check-includes: no editor folders under $root" >&2; exit 1; }

angle='^[[:space:]]*<([^>]+)>'
quoted='^[[:space:]]*"([^"]+)"'
files=0
while IFS= read -r -d '' file; do
    files=$((files + 1))
    rel=${file#"$root"/}
    while IFS= read -r hit; do
        n=${hit%%:*}
        line=${hit#*:}
        [[ $line =~ ^[[:space:]]*#[[:space:]]*include(.*)$ ]] || continue
        rest=${BASH_REMATCH[1]}
        if [[ $rest =~ $angle ]]; then
            name=${BASH_REMATCH[1]}
            if [[ $name =~ ^Q[A-Z] || $name =~ ^Qt ]]; then
                report "$rel" "$n" "Qt header <$name>: only platform/ may use Qt"
            elif [[ $name == platform/* ]]; then
                :
            elif [[ $name == */* && -n ${is_folder[${name%%/*}]:-} ]]; then
                :
            elif [[ -n ${is_std[$name]:-} ]]; then
                :
            elif [[ $name == *.h && -n ${is_std[c${name%.h}]:-} ]]; then
                report "$rel" "$n" "<$name>: include it as <c${name%.h}>"
            else
                report "$rel" "$n" "<$name> is neither <platform/...>, a project header nor standard C++"
            fi
        elif [[ $rest =~ $quoted ]]; then
            name=${BASH_REMATCH[1]}
            if [[ ${name##*/} =~ ^Q[A-Z] || ${name##*/} =~ ^Qt ]]; then
                report "$rel" "$n" "Qt header \"$name\": only platform/ may use Qt"
            elif [[ $name == platform/* ]]; then
                report "$rel" "$n" "\"$name\": include the platform as <$name>"
            elif ! ours "$(dirname "$file")" "$name"; then
                report "$rel" "$n" "\"$name\" is not a header of the editor's folders"
            fi
        else
            report "$rel" "$n" "include that cannot be checked:${rest}"
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' \
    -o -name '*.hxx' -o -name '*.inl' -o -name '*.ipp' -o -name '*.c' -o -name '*.cc' \
    -o -name '*.cpp' -o -name '*.cxx' -o -name '*.rc' \) -print0 | sort -z)

((files > 0)) || { echo "check-includes: no source files under ${dirs[*]}" >&2; exit 1; }
if ((bad)); then
    exit 1
fi
echo "check-includes: $files files include only platform, project and standard headers"
