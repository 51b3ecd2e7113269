# Fails when a layer includes a header of a layer above it (run as a test:
# cmake -DSOURCE_DIR=<source root> -P check_layers.cmake). Layers, lowest first:
# engine, game, harness (headless runs), app (command line and window); tools sit on harness.
# The engine's backend is the engine's own: game/ and harness/ reach it through the engine.
set(rules
  "engine|game/,harness/,app/"
  "game|harness/,app/,engine/backend/"
  "harness|app/,engine/backend/"
  "tools|app/")
set(faults "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  string(REPLACE "," ";" parts "${parts}")
  list(GET parts 0 layer)
  list(SUBLIST parts 1 -1 above)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  foreach(source ${sources})
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      foreach(prefix ${above})
        if(line MATCHES "#[ \t]*include[ \t]*\"${prefix}")
          file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
          string(STRIP "${line}" line)
          list(APPEND faults "${shown}: ${line} (${layer}/ must not include ${prefix})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "headers included across the layers:\n${text}")
endif()
message(STATUS "layers: every include points down")
