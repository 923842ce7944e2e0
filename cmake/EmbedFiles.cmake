# velmora_embed_text(target header_name key1 file1 key2 file2 ...)
# Generates generated/<header_name>.h declaring
#   std::string_view <header_name>(std::string_view key)  -> file text or empty
# so that data files shared with the page are compiled into the core.
function(velmora_embed_text target header_name)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  set(out ${out_dir}/${header_name}.h)
  set(pairs ${ARGN})
  set(files)
  list(LENGTH pairs n)
  math(EXPR last "${n} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${j} f)
    list(APPEND files ${f})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DOUT=${out} -DNAME=${header_name} "-DPAIRS=${pairs}"
            -P ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/EmbedText.cmake
    VERBATIM)
  add_custom_target(${target}_${header_name} DEPENDS ${out})
  add_dependencies(${target} ${target}_${header_name})
  target_include_directories(${target} PUBLIC ${out_dir})
endfunction()
