# Included after project() (CMAKE_PROJECT_INCLUDE) by tools/windows/check.sh:
# every source of the build is compiled as the Windows build would compile
# it, for syntax and types only (-fsyntax-only through syntax-only.sh), and
# nothing is linked or archived; the "objects", libraries and programs are
# empty files, so the build's steps follow each other as they would.
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/syntax-only.sh)
set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/syntax-only.sh)
foreach(lang C CXX)
    set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_COMMAND> -E touch <TARGET>")
    set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_COMMAND> -E touch <TARGET>")
    set(CMAKE_${lang}_ARCHIVE_FINISH "")
    set(CMAKE_${lang}_LINK_EXECUTABLE "<CMAKE_COMMAND> -E touch <TARGET>")
    set(CMAKE_${lang}_CREATE_SHARED_LIBRARY "<CMAKE_COMMAND> -E touch <TARGET>")
    set(CMAKE_${lang}_CREATE_SHARED_MODULE "<CMAKE_COMMAND> -E touch <TARGET>")
endforeach()
set(CMAKE_RC_COMPILE_OBJECT "<CMAKE_COMMAND> -E touch <OBJECT>")

# The host's Qt and SDL libraries stand where Windows' would: CMake asks an
# import library of each (never used, as nothing links), and a Qt built for
# Windows gives every program these definitions (UNICODE: the wide Windows
# API), which the host's Qt does not.
function(tarvelo_windows_headers_only dir)
    set(implib ${CMAKE_BINARY_DIR}/no-import-library.lib)
    file(TOUCH ${implib})
    get_property(targets DIRECTORY ${dir} PROPERTY IMPORTED_TARGETS)
    foreach(target IN LISTS targets)
        # The host's own headers (/usr/include, which the OpenGL and Vulkan
        # headers of QtGui name) would come before the compiler's C library.
        get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
        if(includes)
            list(REMOVE_ITEM includes /usr/include)
            set_property(TARGET ${target} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${includes})
        endif()
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(SHARED|UNKNOWN)_LIBRARY$")
            continue()
        endif()
        set_property(TARGET ${target} PROPERTY IMPORTED_IMPLIB ${implib})
        get_target_property(configurations ${target} IMPORTED_CONFIGURATIONS)
        foreach(configuration IN LISTS configurations)
            set_property(TARGET ${target} PROPERTY IMPORTED_IMPLIB_${configuration} ${implib})
        endforeach()
    endforeach()
    # Debian's SDL_config.h reads the configuration of the host's SDL from
    # the host's multiarch folder. That one file is given through a folder
    # of its own: the whole folder would also hold Linux's sys/socket.h and
    # the like, which a Windows branch must not find.
    if(TARGET SDL2::SDL2 AND dir STREQUAL CMAKE_SOURCE_DIR)
        execute_process(COMMAND gcc -print-multiarch OUTPUT_VARIABLE multiarch
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        set(config ${CMAKE_BINARY_DIR}/sdl-config)
        file(WRITE ${config}/SDL2/_real_SDL_config.h
            "#include \"/usr/include/${multiarch}/SDL2/_real_SDL_config.h\"\n")
        get_target_property(sdl SDL2::SDL2 ALIASED_TARGET)
        if(NOT sdl)
            set(sdl SDL2::SDL2)
        endif()
        set_property(TARGET ${sdl} APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${config})
    endif()
    if(TARGET Qt6::Platform AND dir STREQUAL CMAKE_SOURCE_DIR)
        set_property(TARGET Qt6::Platform APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS
            UNICODE _UNICODE WIN32 WIN64 MINGW_HAS_SECURE_API=1)
    endif()
    get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(folder IN LISTS folders)
        tarvelo_windows_headers_only(${folder})
    endforeach()
endfunction()
function(tarvelo_windows_headers_only_all)
    tarvelo_windows_headers_only(${CMAKE_SOURCE_DIR})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvelo_windows_headers_only_all)
