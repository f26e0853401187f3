# cmake -DOUTPUT=<header> -DFILES=<file>,... -P EmbedFiles.cmake
#
# Writes a header with each file as a std::string_view named page_<file
# name>, dots and dashes as underscores, so the files are part of the build.
# For the one source that serves them: they are its own (not inline), so a
# shared library has no symbols of them for the loader to bind at start.
set(text "// Generated from the page's files by cmake/EmbedFiles.cmake.\n#pragma once\n")
string(APPEND text "#include <string_view>\nnamespace appscreen::web {\n")
string(REPLACE "," ";" files "${FILES}")
foreach(file IN LISTS files)
  get_filename_component(name "${file}" NAME)
  string(MAKE_C_IDENTIFIER "page_${name}" id)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND text "constexpr char ${id}_bytes[] = {${bytes} 0};\n")
  string(APPEND text "constexpr std::string_view ${id}{${id}_bytes, ${length}};\n")
endforeach()
string(APPEND text "}  // namespace appscreen::web\n")
file(WRITE "${OUTPUT}" "${text}")
