# Run by cpack once the files are staged, before it packs them: every staged
# folder gets the mode 0755. CMake creates the folders on the way to an
# installed file with the packager's umask; under umask 077 the packages would
# carry private folders, and unpacking an archive over /usr would make
# /usr/lib private too.
file(GLOB_RECURSE qvo_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS qvo_staged)
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
