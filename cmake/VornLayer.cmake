# vorn_add_layer(NAME SOURCES... [LAYERS lower...] [LIBS lib...])
# One layer of the client library: a static library whose sources see the
# repository root (internal headers such as "protocol/value.h") and include/
# (the public "vorn/..." headers). It links only the layers named in LAYERS,
# so that a call upwards fails to link.
function(vorn_add_layer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LAYERS;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
  target_link_libraries(${name} PUBLIC ${ARG_LAYERS} PRIVATE ${ARG_LIBS})
endfunction()
