# Prints, once each, the functions of the object OBJ
# that ran in a callgrind profile (run with -v OBJ=path; names compressed
# by callgrind are resolved).
#   awk -v OBJ=build/release/quillet -f scripts/callgrind-functions.awk callgrind.out.N
function parse(s, kind,   id, name, p) {
    # s is "(N) name", "(N)" or "name"
    id = ""; name = s
    if (substr(s, 1, 1) == "(") {
        p = index(s, ")")
        id = substr(s, 2, p - 2)
        name = substr(s, p + 1); sub(/^ /, "", name)
        if (name != "") tab[kind, id] = name
        else name = tab[kind, id]
    }
    return name
}
{
    eq = index($0, "="); if (!eq) next
    key = substr($0, 1, eq - 1); val = substr($0, eq + 1)
    if (key == "ob") cur = parse(val, "ob")
    else if (key == "cob") parse(val, "ob")
    # Valgrind 3.19 names a program linked with 64 KiB aligned segments "???".
    else if (key == "fn") { n = parse(val, "fn"); if ((cur == OBJ || cur == "???") && !(n in seen)) { seen[n] = 1; print n } }
    else if (key == "cfn") parse(val, "fn")
}
