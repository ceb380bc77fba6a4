# Run by cpack once the files are staged, before it packs them: every staged
# folder gets the mode 0755, every file 0644, or 0755 when it is executable
# (a command, or the rpm layout's module). CMake creates the folders on the
# way to an installed file with the packager's umask, and other files may
# follow it too; under umask 077 the packages would carry private folders,
# and unpacking an archive over /usr would make /usr/lib private too.
file(GLOB_RECURSE qvo_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(qvo_public OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(qvo_search OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
foreach(path IN LISTS qvo_staged)
  if(IS_SYMLINK "${path}")
    continue()
  elseif(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS ${qvo_public} ${qvo_search})
  else()
    execute_process(COMMAND test -x "${path}" RESULT_VARIABLE executable)
    if(executable EQUAL 0)
      file(CHMOD "${path}" PERMISSIONS ${qvo_public} ${qvo_search})
    else()
      file(CHMOD "${path}" PERMISSIONS ${qvo_public})
    endif()
  endif()
endforeach()
