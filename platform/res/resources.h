// The resource table: the program's resources compiled in, keyed by type and
// number. The build turns the editor's res/ folder into a table that registers
// itself before main().
#pragma once

#include <cstddef>

namespace res {

enum class Type { Icon, Cursor, Bitmap, Menu, Accelerators };

struct Resource {
    Type type;
    int id;
    const unsigned char* data;
    std::size_t size;
};

const Resource* Find(Type type, int id);
void Register(const Resource* table, std::size_t count);

}  // namespace res
