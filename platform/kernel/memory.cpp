// Global memory blocks: movable in name only. A block's bytes stay put; the
// handle is a table entry so a freed or stale handle is refused.
#include <platform/kernel.h>

#include <cstring>
#include <new>
#include <vector>

#include "kernel/handles.h"

namespace {

struct Block {
    std::vector<char> bytes;  // at least one byte, so even an empty block locks
    SIZE_T size = 0;
    int locks = 0;
};

kernel::HandleTable<Block>& Blocks() {
    static auto* table = new kernel::HandleTable<Block>;
    return *table;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    auto block = std::make_unique<Block>();
    try {
        block->bytes.resize(bytes == 0 ? 1 : bytes);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    (void)flags;  // always zero-filled, so GMEM_ZEROINIT needs no case of its own
    block->size = bytes;
    return reinterpret_cast<HGLOBAL>(Blocks().Add(std::move(block)));
}

LPVOID GlobalLock(HGLOBAL handle) {
    Block* block = Blocks().Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL handle) {
    Block* block = Blocks().Find(handle);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->locks > 0) --block->locks;
    SetLastError(NO_ERROR);
    return block->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
    if (!handle) return nullptr;
    if (!Blocks().Remove(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return handle;
    }
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL handle) {
    Block* block = Blocks().Find(handle);
    return block ? block->size : 0;
}
