# Run by cpack once it has written a generator's packages, before it moves
# them to the package folder: each package file becomes readable by all
# (cpack writes it with the packager's umask), and SHA256SUMS in the package
# folder gets the SHA-256 of each, in the form sha256sum -c reads. Packages
# of several generators and of both families share the folder: the lines of
# packages still there are kept, those of packages now written are replaced.
set(qvo_sums_file "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS")
set(qvo_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(qvo_lines "")
if(EXISTS "${qvo_sums_file}")
  file(STRINGS "${qvo_sums_file}" qvo_old)
  foreach(line IN LISTS qvo_old)
    string(REGEX REPLACE "^[0-9a-f]+  " "" name "${line}")
    if(EXISTS "${CPACK_PACKAGE_DIRECTORY}/${name}")
      list(APPEND qvo_lines "${line}")
    endif()
  endforeach()
endif()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(CHMOD "${package}" PERMISSIONS ${qvo_mode})
  get_filename_component(name "${package}" NAME)
  list(FILTER qvo_lines EXCLUDE REGEX "^[0-9a-f]+  ${name}$")
  file(SHA256 "${package}" digest)
  list(APPEND qvo_lines "${digest}  ${name}")
endforeach()

# In the order of the package names.
set(qvo_text "")
list(TRANSFORM qvo_lines REPLACE "^([0-9a-f]+)  (.*)$" "\\2 \\1")
list(SORT qvo_lines)
foreach(line IN LISTS qvo_lines)
  string(REGEX REPLACE "^(.*) ([0-9a-f]+)$" "\\2  \\1\n" line "${line}")
  string(APPEND qvo_text "${line}")
endforeach()
file(WRITE "${qvo_sums_file}" "${qvo_text}")
file(CHMOD "${qvo_sums_file}" PERMISSIONS ${qvo_mode})
