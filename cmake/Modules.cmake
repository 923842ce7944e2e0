# velmora_module_library(name): the calling folder's *.cc files as the static
# library `name`, with include paths from the repository root. Sets
# MODULE_BUILT in the caller to whether there was anything to build.
function(velmora_module_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  if(NOT sources)
    set(MODULE_BUILT FALSE PARENT_SCOPE)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  set(MODULE_BUILT TRUE PARENT_SCOPE)
endfunction()
