# klipvane_glob(<var> <dir>...): every .h/.cpp below the given folders (wildcards allowed),
# re-globbed on each build so new files need no CMake edit.
function(klipvane_glob out)
    set(files)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS
            ${CMAKE_SOURCE_DIR}/${dir}/*.h
            ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND files ${found})
    endforeach()
    set(${out} ${files} PARENT_SCOPE)
endfunction()
