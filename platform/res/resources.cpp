/*
 * Keeps pointers to the entries of registered tables, not copies, so the tables must stay alive;
 * Find returns the first match, or null.
 */
#include "res/resources.h"

#include <vector>

namespace res {
namespace {

std::vector<const Resource*>& All() {
    static auto* all = new std::vector<const Resource*>;
    return *all;
}

}  // namespace

void Register(const Resource* table, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) All().push_back(&table[i]);
}

const Resource* Find(Type type, int id) {
    for (const Resource* r : All())
        if (r->type == type && r->id == id) return r;
    return nullptr;
}

}  // namespace res
