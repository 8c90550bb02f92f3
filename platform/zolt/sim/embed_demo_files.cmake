# Writes a C++ source holding the demo network's files, so the driver carries the demo with it
# and examples/demo stays the only copy. Run as:
#   cmake -DOUTPUT=<file.cpp> -DINPUTS=<file>|<file>... -P embed_demo_files.cmake
string(REPLACE "|" ";" inputs "${INPUTS}")
set(body "")
set(table "")
set(index 0)
foreach(input IN LISTS inputs)
  get_filename_component(name "${input}" NAME)
  file(READ "${input}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  # The trailing 0 keeps an empty file's array legal; `size` does not count it.
  string(APPEND body "const unsigned char kFile${index}[] = {\n    ${bytes}0};\n\n")
  string(APPEND table "    {\"${name}\", kFile${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from examples/demo by embed_demo_files.cmake; edit those files.
#include \"platform/zolt/sim/demo_files.h\"

namespace zolt {

namespace {

${body}} // namespace

const DemoFile kDemoFiles[] = {
${table}};

const std::size_t kDemoFileCount = sizeof kDemoFiles / sizeof kDemoFiles[0];

} // namespace zolt
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
