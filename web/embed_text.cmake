# Writes OUTPUT, a C++ file that defines each text file of FILES (a ;-list of SYMBOL=PATH) as a
# char array. Run by the build (cmake -P) whenever one of the files changes.
set(out "// Generated from web/dashboard by web/embed_text.cmake; edit those files instead.\n")
string(APPEND out "#include \"web/dashboard_files.h\"\n")
foreach(entry IN LISTS FILES)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 symbol)
  list(GET parts 1 path)
  file(READ "${path}" content HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${content}")
  string(APPEND out "const char ${symbol}[] = {${bytes}'\\0'};\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "${out}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
