// The shared objects modules are loaded as, with the descriptors they were
// opened through. The dynamic loader knows an object by the /proc/self/fd
// path it was opened through, and takes another open of the same file for
// the object already loaded, adding that path as one more name. While the
// object stays loaded none of those descriptors may close: a reused number
// would hand the object to a later load of another file.
#pragma once

#include <string>

namespace devhost::loaded_objects {

// dlopen of `descriptor_path` (now, local); null on refusal, with dlerror()
// saying why.
void* open(const std::string& descriptor_path);

// dlclose of a handle from open(), taking over `fd`, the descriptor it was
// opened through. The descriptors of an object close once no handle from
// open() holds it and the dynamic loader has let it go; an object that stays
// mapped keeps them open for the rest of the process, and so does one the
// dynamic loader could not be asked about (no descriptor or memory left).
void close(void* handle, int fd);

}  // namespace devhost::loaded_objects
