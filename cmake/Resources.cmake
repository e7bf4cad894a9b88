# Compiles text resources (form descriptions) into a module's resource table:
#   embed_resources(<target> <table symbol> NAME file NAME file ...)
# defines `const PackageResource <symbol>[]` and `const size_t <symbol>Count`.
function(embed_resources target symbol)
    set(args ${ARGN})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
    set(files)
    set(pairs)
    list(LENGTH args n)
    math(EXPR last "${n} - 1")
    foreach(i RANGE 0 ${last} 2)
        math(EXPR j "${i} + 1")
        list(GET args ${i} name)
        list(GET args ${j} file)
        get_filename_component(file ${file} ABSOLUTE)
        list(APPEND files ${file})
        list(APPEND pairs "${name}=${file}")
    endforeach()
    string(REPLACE ";" "|" pairs_arg "${pairs}")
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DSYMBOL=${symbol} "-DPAIRS=${pairs_arg}"
                -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
        DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/EmbedFiles.cmake
        COMMENT "Embedding resources ${symbol}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
