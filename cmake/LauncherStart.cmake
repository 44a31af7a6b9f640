# How the launcher's executables are linked for a quick start.
#
# File alignment of a page: Wine maps such an image straight from the file
# instead of reading every section (the skin archive and fonts included) into
# fresh memory at each start.
#
# Delay-loaded system DLLs: the ones only the windows, the browser, the
# downloads and the fonts need are loaded at their first call, so a tool mode
# that does none of that loads none of them (and under Wine, with no window
# and no common controls, needs no desktop either). The delay-import archives
# are made at configure time from the toolchain's import libraries and linked
# whole, ahead of the ordinary import libraries, so every call goes through
# them.
find_program(QUORVEL_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
set(QUORVEL_DELAY_LOADED_DLLS gdiplus comctl32 msimg32 winmm iphlpapi ole32 crypt32)

function(_quorvel_make_delay_import dll out)
  find_library(_quorvel_import_${dll} NAMES ${dll} REQUIRED)
  set(archive ${CMAKE_BINARY_DIR}/delay_load/lib${dll}_delay.a)
  if(NOT EXISTS ${archive})
    execute_process(COMMAND ${CMAKE_NM} ${_quorvel_import_${dll}}
                    OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot list the imports of ${dll}")
    endif()
    # Imported functions only ("I __imp_name"); data cannot be delay-loaded.
    string(REGEX MATCHALL "[ \t]I __imp_[^\r\n]+" imports "${symbols}")
    set(def "LIBRARY ${dll}.dll\nEXPORTS\n")
    set(seen "")
    foreach(line ${imports})
      string(REGEX REPLACE "^[ \t]I __imp_" "" name "${line}")
      if(NOT name IN_LIST seen)
        list(APPEND seen ${name})
        string(APPEND def "  ${name}\n")
      endif()
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/delay_load/${dll}.def "${def}")
    # dlltool leaves two empty temporary files behind on every call: they go
    # to a folder of the build's own, not to the machine's temp folder.
    set(tmp ${CMAKE_BINARY_DIR}/delay_load/tmp)
    file(MAKE_DIRECTORY ${tmp})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${tmp}
                            ${QUORVEL_DLLTOOL} --input-def ${CMAKE_BINARY_DIR}/delay_load/${dll}.def
                            --dllname ${dll}.dll --output-delaylib ${archive}
                    RESULT_VARIABLE failed)
    file(REMOVE_RECURSE ${tmp})
    if(failed)
      message(FATAL_ERROR "cannot make the delay-import archive of ${dll}")
    endif()
  endif()
  set(${out} ${archive} PARENT_SCOPE)
endfunction()

function(quorvel_launcher_start_options target)
  set(archives "")
  foreach(dll ${QUORVEL_DELAY_LOADED_DLLS})
    _quorvel_make_delay_import(${dll} archive)
    list(APPEND archives ${archive})
  endforeach()
  target_link_options(${target} PRIVATE LINKER:--file-alignment,4096
                      LINKER:--whole-archive ${archives} LINKER:--no-whole-archive)
endfunction()
