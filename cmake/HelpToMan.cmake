# Writes a man page from a program's own --help, so the page says what the built program accepts.
#   cmake -DPROGRAM=<executable> -DTEMPLATE=<page.in> -DOUTPUT=<page.1.gz> -DVERSION=<x.y.z>
#         [-DPER_COMMAND=ON] [-DNO_HELP=ON] -P HelpToMan.cmake
# The template is a hand-written page with @HELP@ where the generated text goes. With PER_COMMAND, every
# command listed under "Commands:" in the help also gets its own "PROGRAM COMMAND --help" text.
cmake_minimum_required(VERSION 3.25)

function(run_help out)
  execute_process(COMMAND ${PROGRAM} ${ARGN} --help OUTPUT_VARIABLE text RESULT_VARIABLE status
                  ERROR_VARIABLE error TIMEOUT 30)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} --help ended with ${status}: ${error}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Verbatim text as roff: backslashes and leading dots or quotes escaped, hyphens kept as hyphens.
function(roff_block out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

if(NO_HELP)
  set(help "")
  set(generated "")
else()
  run_help(help)
  roff_block(generated "${help}")
endif()
if(PER_COMMAND)
  string(REGEX MATCH "Commands:\n(  [^\n]*\n)+" listing "${help}")
  string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "${listing}")
  foreach(name IN LISTS names)
    string(STRIP "${name}" name)
    run_help(command_help ${name})
    roff_block(block "${command_help}")
    string(APPEND generated ".SS ${name}\n${block}")
  endforeach()
endif()

file(READ ${TEMPLATE} page)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@HELP@" "${generated}" page "${page}")
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
# Man pages are installed compressed; -n keeps the archive the same from one build to the next.
execute_process(COMMAND gzip -9nf ${plain} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${plain} failed")
endif()
