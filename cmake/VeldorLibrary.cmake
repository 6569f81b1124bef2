# One subsystem, one static library. A library shows its users only its own
# header folder: each gets an include root in the build tree that holds a
# single link, <root>/<folder> -> the library's source folder. A file can
# therefore include "db/database.h" only when its target links db, directly or
# through a library that does; the build itself refuses any other include.
#
#   veldor_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
#
# The folder is the one the call is made from. The library's declared
# dependencies are also recorded for the include-layering test.
function(veldor_library target)
    cmake_parse_arguments(L "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    add_library(${target} STATIC ${L_SOURCES})

    set(root ${CMAKE_BINARY_DIR}/include_roots/${folder})
    file(MAKE_DIRECTORY ${root})
    if(NOT EXISTS ${root}/${folder})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PUBLIC ${L_PUBLIC_LIBS} PRIVATE ${L_PRIVATE_LIBS}
                          veldor_warnings)

    set_property(GLOBAL APPEND PROPERTY VELDOR_LIBRARIES ${target})
    set_property(GLOBAL PROPERTY VELDOR_FOLDER_${target} ${folder})
    set_property(GLOBAL PROPERTY VELDOR_DEPS_${target} ${L_PUBLIC_LIBS} ${L_PRIVATE_LIBS})
endfunction()

# Writes the layering table, one line per library: its folder, then the
# folders of every library it may use (its dependencies, followed through).
# The second file lists each library's own dependencies only, as the README's
# folder table names them.
function(veldor_write_layering file direct_file)
    get_property(libraries GLOBAL PROPERTY VELDOR_LIBRARIES)
    set(lines "")
    set(direct_lines "")
    foreach(lib IN LISTS libraries)
        get_property(folder GLOBAL PROPERTY VELDOR_FOLDER_${lib})
        set(direct ${folder})
        get_property(deps GLOBAL PROPERTY VELDOR_DEPS_${lib})
        foreach(dep IN LISTS deps)
            get_property(dep_folder GLOBAL PROPERTY VELDOR_FOLDER_${dep})
            if(dep_folder)
                list(APPEND direct ${dep_folder})
            endif()
        endforeach()
        list(JOIN direct " " joined)
        string(APPEND direct_lines "${joined}\n")
        set(seen "")
        set(todo ${lib})
        while(todo)
            list(POP_FRONT todo current)
            if(current IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${current})
            get_property(deps GLOBAL PROPERTY VELDOR_DEPS_${current})
            list(APPEND todo ${deps})
        endwhile()
        set(folders "")
        foreach(dep IN LISTS seen)
            get_property(folder GLOBAL PROPERTY VELDOR_FOLDER_${dep})
            if(folder)
                list(APPEND folders ${folder})
            elseif(dep MATCHES "^Qt6::(.*)$")
                list(APPEND folders "Qt:${CMAKE_MATCH_1}")
            endif()
        endforeach()
        list(JOIN folders " " joined)
        string(APPEND lines "${joined}\n")
    endforeach()
    file(WRITE ${file} "${lines}")
    file(WRITE ${direct_file} "${direct_lines}")
endfunction()

# A program made of a few files of its own over the libraries it links. Its
# folder enters the layering table like a library's, so the layering test
# checks what its files include.
#
#   veldor_program(<target> SOURCES ... LIBS ...)
function(veldor_program target)
    cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    qt_add_executable(${target} ${P_SOURCES})
    target_link_libraries(${target} PRIVATE ${P_LIBS} veldor_warnings)
    set_property(GLOBAL APPEND PROPERTY VELDOR_LIBRARIES ${target})
    set_property(GLOBAL PROPERTY VELDOR_FOLDER_${target} ${folder})
    set_property(GLOBAL PROPERTY VELDOR_DEPS_${target} ${P_LIBS})
endfunction()
