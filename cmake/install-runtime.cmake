# Installs the DLLs that the programs and their plugins load, found by
# walking their imports (objdump -p) through FUSATO_SEARCH_DIRS: the
# programs' folder, where the build puts the runtime, then the folders of
# Qt and of the compiler. Windows matches DLL names whatever their case.
# Then strips every program and DLL installed, which the package needs no
# debugger's symbols in. Run by the install step (and so by CPack) with
# FUSATO_EXECUTABLES, FUSATO_PLUGIN_FILES, FUSATO_SEARCH_DIRS, CMAKE_OBJDUMP
# and CMAKE_STRIP set.

foreach(_dir IN LISTS FUSATO_SEARCH_DIRS)
    file(GLOB _dlls "${_dir}/*.dll")
    foreach(_dll IN LISTS _dlls)
        get_filename_component(_name "${_dll}" NAME)
        string(TOLOWER "${_name}" _key)
        if(NOT DEFINED _found_${_key})
            set(_found_${_key} "${_dll}")
        endif()
    endforeach()
endforeach()

set(_queue ${FUSATO_EXECUTABLES} ${FUSATO_PLUGIN_FILES})
set(_runtime "")
while(_queue)
    list(POP_FRONT _queue _file)
    execute_process(COMMAND "${CMAKE_OBJDUMP}" -p "${_file}"
                    OUTPUT_VARIABLE _dump RESULT_VARIABLE _failed ERROR_QUIET)
    if(_failed)
        message(FATAL_ERROR "Cannot read the imports of ${_file} with ${CMAKE_OBJDUMP}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" _imports "${_dump}")
    foreach(_import IN LISTS _imports)
        string(REPLACE "DLL Name: " "" _name "${_import}")
        string(TOLOWER "${_name}" _key)
        if(DEFINED _found_${_key})
            list(FIND _runtime "${_found_${_key}}" _index)
            if(_index EQUAL -1)
                list(APPEND _runtime "${_found_${_key}}")
                list(APPEND _queue "${_found_${_key}}")
            endif()
        elseif(_key MATCHES "^(qt6|lib)")
            # A missing Qt or compiler DLL must not make a package that
            # cannot start; the rest belongs to Windows itself.
            message(FATAL_ERROR "${_name}, needed by ${_file}, is in none of ${FUSATO_SEARCH_DIRS}")
        endif()
    endforeach()
endwhile()
file(INSTALL ${_runtime} DESTINATION "${CMAKE_INSTALL_PREFIX}")

if(CMAKE_STRIP)
    file(GLOB_RECURSE _binaries "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.dll" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/*.exe")
    foreach(_binary IN LISTS _binaries)
        execute_process(COMMAND "${CMAKE_STRIP}" --strip-unneeded "${_binary}" RESULT_VARIABLE _failed)
        if(_failed)
            message(FATAL_ERROR "Cannot strip ${_binary}")
        endif()
    endforeach()
endif()
