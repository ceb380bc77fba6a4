// Which Host each loaded module object serves. The dynamic loader gives every
// load of one file the same object, and the module keeps the GCB and anchor
// that mcn_main hands it in globals of its own: while Modules of one Host
// hold the object, another Host's mcn_main would point those globals away
// from it, at a Host that may be gone before its Modules are.
#pragma once

namespace devhost {

class Host;

namespace served_hosts {

// Records one more Module of `host` holding `object` (a handle from
// loaded_objects::open); false, recording nothing, while Modules of another
// Host hold it.
bool claim(const void* object, const Host* host);

// Ends one claim on `object`; once every claim has ended, the object is free
// to serve any Host. A claim must end before its handle is closed.
void release(const void* object);

}  // namespace served_hosts
}  // namespace devhost
