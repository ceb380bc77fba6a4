// The standard descriptors 0, 1 and 2 as the shell left them, closed ones
// included.
#pragma once

namespace qvohost {

// Gives each closed standard descriptor a stand-in that fails every read and
// write as a closed one does (EBADF), so that no file opened later takes its
// number: a module opened as descriptor 0 would be read as the values of a
// stream, and one opened as 2 would swallow the messages. False, with errno,
// when a stand-in cannot be opened.
bool hold_closed_standard_descriptors();

}  // namespace qvohost
