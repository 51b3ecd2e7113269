# Writes OUT/files.json: the files the page downloads and their sizes, so the loading screen can
# show progress whatever the server's compression does to the transfer sizes.
set(entries "")
foreach(f gloopolis.js gloopolis.wasm gloopolis.data)
  file(SIZE "${OUT}/${f}" size)
  list(APPEND entries "\"${f}\": ${size}")
endforeach()
list(JOIN entries ", " body)
file(WRITE "${OUT}/files.json" "{${body}}\n")
