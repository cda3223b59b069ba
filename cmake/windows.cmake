# Windows: the runtime the programs load, put beside them in the build folder
# and in the portable ZIP (cmake --build <build> --target package).
#
# Qt finds its plugins and translations through qt.conf, beside the programs:
#   fusato.exe, fusato-merge.exe, Qt and compiler runtime DLLs, qt.conf
#   plugins/<type>/*.dll, translations/qtbase_fr.qm, LICENSES/

# Qt's own DLLs, from the Qt for Windows that find_package() found.
get_target_property(_qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT _qt_core_dll)
    get_target_property(_qt_core_dll Qt6::Core LOCATION)
endif()
get_filename_component(FUSATO_QT_BIN_DIR "${_qt_core_dll}" DIRECTORY)
get_filename_component(_qt_prefix "${FUSATO_QT_BIN_DIR}" DIRECTORY)

# The compiler's runtime DLLs: MinGW-w64's C++ runtime and threads. The
# compiler knows where its own libraries are; a native MSYS2 compiler keeps
# them beside itself.
get_filename_component(_compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
set(FUSATO_COMPILER_RUNTIME_DIRS "")
set(FUSATO_COMPILER_RUNTIME_DLLS "")
foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                    OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
        set(_path "${_compiler_dir}/${_dll}")
    endif()
    if(NOT EXISTS "${_path}")
        message(FATAL_ERROR "The compiler's runtime ${_dll} was not found")
    endif()
    get_filename_component(_path "${_path}" ABSOLUTE)
    get_filename_component(_dir "${_path}" DIRECTORY)
    list(APPEND FUSATO_COMPILER_RUNTIME_DLLS "${_path}")
    list(APPEND FUSATO_COMPILER_RUNTIME_DIRS "${_dir}")
endforeach()
list(REMOVE_DUPLICATES FUSATO_COMPILER_RUNTIME_DIRS)

# Qt's French texts. Qt for Windows built from source carries none; the .qm
# files Debian's qt6-translations-l10n installs serve every platform.
find_file(FUSATO_QT_TRANSLATION_FR qtbase_fr.qm
    PATHS "${_qt_prefix}/translations" "${_qt_prefix}/share/qt6/translations"
          "${QT_HOST_PATH}/share/qt6/translations" /usr/share/qt6/translations
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT FUSATO_QT_TRANSLATION_FR)
    message(FATAL_ERROR "Qt's French translations (qtbase_fr.qm) were not found: "
                        "install qt6-translations-l10n (scripts/install-deps)")
endif()

# The plugins the programs load: for Fusato the Windows platform, the SVG
# icons of the tool bar and the style's arrows, JPEG pictures in letters, and
# the native style behind the program's own; for fusato-merge, which has no
# window, the offscreen platform.
set(FUSATO_PROGRAM_PLUGINS
    Qt6::QWindowsIntegrationPlugin
    Qt6::QOffscreenIntegrationPlugin
    Qt6::QWindowsVistaStylePlugin
    Qt6::QSvgIconPlugin
    Qt6::QSvgPlugin
    Qt6::QJpegPlugin)

set(_qt_conf "${CMAKE_CURRENT_BINARY_DIR}/qt.conf")
file(WRITE "${_qt_conf}" "[Paths]\nPrefix = .\nPlugins = plugins\nTranslations = translations\n")

# The build folder's programs run as installed ones do.
set(_runtime_dir "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
file(GLOB _qt_dlls "${FUSATO_QT_BIN_DIR}/*.dll")
set(_stage_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_runtime_dir}/translations"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_qt_dlls} ${FUSATO_COMPILER_RUNTIME_DLLS}
            "${_qt_conf}" "${_runtime_dir}"
    COMMAND ${CMAKE_COMMAND} -E copy_if_different "${FUSATO_QT_TRANSLATION_FR}" "${_runtime_dir}/translations/")
foreach(_plugin IN LISTS FUSATO_PROGRAM_PLUGINS)
    get_target_property(_type ${_plugin} QT_PLUGIN_TYPE)
    list(APPEND _stage_commands
         COMMAND ${CMAKE_COMMAND} -E make_directory "${_runtime_dir}/plugins/${_type}"
         COMMAND ${CMAKE_COMMAND} -E copy_if_different
         "$<TARGET_FILE:${_plugin}>" "${_runtime_dir}/plugins/${_type}/")
endforeach()
add_custom_target(windows_runtime ALL ${_stage_commands} VERBATIM)

# The ZIP: the programs, the DLLs they and their plugins load (found by
# walking their imports; system DLLs stay out), the plugins, the French
# texts, qt.conf and the licences.
install(TARGETS fusato fusato-merge RUNTIME DESTINATION .)
set(_plugin_files "")
foreach(_plugin IN LISTS FUSATO_PROGRAM_PLUGINS)
    get_target_property(_type ${_plugin} QT_PLUGIN_TYPE)
    install(FILES "$<TARGET_FILE:${_plugin}>" DESTINATION plugins/${_type})
    list(APPEND _plugin_files "$<TARGET_FILE:${_plugin}>")
endforeach()
install(FILES "${_qt_conf}" DESTINATION .)
install(FILES "${FUSATO_QT_TRANSLATION_FR}" DESTINATION translations)
# Qt's licences, and those of the libraries built into its DLLs, whose
# licences ask that their texts go with them (LICENSES/Qt/3rdparty/).
set(FUSATO_QT_BUILT_IN freetype libpng zlib pcre2 harfbuzz libjpeg-turbo double-conversion md4c)
set(FUSATO_LICENCE_FILES LICENSES/Qt/LGPL-3.0-only.txt)
foreach(_library IN LISTS FUSATO_QT_BUILT_IN)
    if(NOT EXISTS "${_qt_prefix}/LICENSES/3rdparty/${_library}-copyright.txt")
        message(FATAL_ERROR "The licence of ${_library}, built into Qt, is not in ${_qt_prefix}/LICENSES/3rdparty")
    endif()
    list(APPEND FUSATO_LICENCE_FILES LICENSES/Qt/3rdparty/${_library}-copyright.txt)
endforeach()
install(DIRECTORY "${_qt_prefix}/LICENSES/" DESTINATION LICENSES/Qt)
# The compiler's runtime is described where the system's packages are.
foreach(_notice
        "${SIMPLEINI_INCLUDE_DIR}/COPYRIGHT|SimpleIni.txt"
        "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright|GCC-runtime.txt"
        "/usr/share/doc/mingw-w64-x86-64-dev/copyright|MinGW-w64.txt")
    string(REPLACE "|" ";" _notice "${_notice}")
    list(GET _notice 0 _from)
    list(GET _notice 1 _as)
    if(EXISTS "${_from}")
        install(FILES "${_from}" DESTINATION LICENSES RENAME "${_as}")
        list(APPEND FUSATO_LICENCE_FILES LICENSES/${_as})
    endif()
endforeach()

install(CODE "
    set(FUSATO_EXECUTABLES \"$<TARGET_FILE:fusato>;$<TARGET_FILE:fusato-merge>\")
    set(FUSATO_PLUGIN_FILES \"${_plugin_files}\")
    set(FUSATO_SEARCH_DIRS \"${_runtime_dir};${FUSATO_QT_BIN_DIR};${FUSATO_COMPILER_RUNTIME_DIRS}\")
    set(CMAKE_OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(CMAKE_STRIP \"${CMAKE_STRIP}\")
")
install(SCRIPT "${CMAKE_CURRENT_LIST_DIR}/install-runtime.cmake")

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Fusato)
set(CPACK_PACKAGE_VENDOR Fusato)
set(CPACK_PACKAGE_FILE_NAME "Fusato-${PROJECT_VERSION}-win64")
set(FUSATO_PACKAGE "${CMAKE_BINARY_DIR}/${CPACK_PACKAGE_FILE_NAME}.zip")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
