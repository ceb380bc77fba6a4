/*
 * Explains a dynamic loader refusal over a missing library when the module's run path depends on
 * $ORIGIN.
 */
#include "devhost/loader/run_path.h"

namespace devhost {

std::string origin_note(const ElfFile& file, const std::string& why) {
  // A message that starts with the module's own path is about the module itself, not about a
  // library it needs.
  const bool names_itself = why.rfind(file.descriptor_path() + ":", 0) == 0;
  if (names_itself || why.find("cannot open shared object file") == std::string::npos) return "";
  const std::string path = file.run_path();
  if (path.find("$ORIGIN") == std::string::npos && path.find("${ORIGIN}") == std::string::npos)
    return "";
  return " (its run path \"" + path +
         "\" cannot name the module's folder: loaded through its open file, the module's "
         "$ORIGIN is /proc/self/fd; put the libraries it needs on the library path, "
         "LD_LIBRARY_PATH)";
}

}  // namespace devhost
