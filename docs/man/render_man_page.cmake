# Turns a manual page written in a small subset of Markdown into troff and a
# copy compressed with gzip -9n (no name, no time stamp: the same bytes at
# every build).
#
#   cmake -DSOURCE=vex.8.md -DOUTPUT=vex.8 -DVERSION=0.1.0 -DDATE=2026-12-14
#         -P render_man_page.cmake
#
# writes OUTPUT and OUTPUT.gz. The source, block by block (blocks are
# separated by blank lines):
#
#   # vex(8) -- one-line description      the first line: name, section and
#                                          the NAME line's description
#   ## HEADING                             a section
#   ### Heading                            a subsection
#   ```                                    a literal block, up to the next ```
#   - item                                 a bulleted list; an item goes on
#     more of the item                     over lines indented by blanks
#   term                                   a tagged paragraph: the term, then
#   :   what the term means                its text on lines after ":   "
#   any other lines                        a paragraph
#
# and, within a line, `literal` (bold, printed as written: option names,
# commands, file names), **bold** and *italic* (placeholders).

cmake_minimum_required(VERSION 3.25)

foreach(required SOURCE OUTPUT VERSION DATE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "render_man_page.cmake needs -D${required}=...")
  endif()
endforeach()

# CMake lists split at ';' and treat brackets specially: the text travels
# with those three characters replaced, and gets them back on output.
set(semicolon "@VEX_SEMICOLON@")
set(open_bracket "@VEX_OPEN_BRACKET@")
set(close_bracket "@VEX_CLOSE_BRACKET@")

function(fail line_number message)
  message(FATAL_ERROR "${SOURCE}:${line_number}: ${message}")
endfunction()

# Escapes the backslashes of text for troff. (A '.' or an apostrophe at
# the start of an output line is escaped where lines are put together.)
function(escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A literal: every '-' is a minus sign, as in option names, and no word of
# it is hyphenated at a line end (\%).
function(literal text out)
  escape("${text}" text)
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE " " " \\%" text "${text}")
  set(${out} "\\fB\\%${text}\\fR" PARENT_SCOPE)
endfunction()

function(prose text out)
  escape("${text}" text)
  string(REGEX REPLACE "\\*\\*([^*]+)\\*\\*" "\\\\fB\\1\\\\fR" text "${text}")
  string(REGEX REPLACE "\\*([^*]+)\\*" "\\\\fI\\1\\\\fR" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One source line with its inline markup turned into troff.
function(inline line line_number out)
  set(result "")
  while(NOT line STREQUAL "")
    string(FIND "${line}" "`" start)
    if(start EQUAL -1)
      prose("${line}" text)
      string(APPEND result "${text}")
      break()
    endif()
    string(SUBSTRING "${line}" 0 ${start} before)
    math(EXPR start "${start} + 1")
    string(SUBSTRING "${line}" ${start} -1 line)
    string(FIND "${line}" "`" end)
    if(end EQUAL -1)
      fail(${line_number} "a ` without its closing `")
    endif()
    string(SUBSTRING "${line}" 0 ${end} code)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${line}" ${end} -1 line)
    prose("${before}" before)
    literal("${code}" code)
    string(APPEND result "${before}${code}")
  endwhile()
  if(result MATCHES "^[.']")
    set(result "\\&${result}")
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ "${SOURCE}" text)
string(REPLACE ";" "${semicolon}" text "${text}")
string(REPLACE "[" "${open_bracket}" text "${text}")
string(REPLACE "]" "${close_bracket}" text "${text}")
string(REPLACE "\r" "" text "${text}")
string(REGEX REPLACE "\n$" "" text "${text}")
string(REPLACE "\n" ";" lines "${text}")

set(section_names_1 "User Commands")
set(section_names_8 "System Manager's Manual")

set(troff "")
set(line_number 0)
set(block "")        # kind of the open block: paragraph, list, tagged
set(in_literal OFF)
set(term "")         # the line before a ":   " line
set(term_number 0)

# Text lines of a paragraph are held back one line, since the line after
# may show that it was a term.
macro(flush_term)
  if(NOT term_number EQUAL 0)
    if(NOT block STREQUAL "paragraph")
      string(APPEND troff ".PP\n")
      set(block paragraph)
    endif()
    inline("${term}" ${term_number} converted)
    string(APPEND troff "${converted}\n")
    set(term_number 0)
  endif()
endmacro()

foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  if(line_number EQUAL 1)
    if(NOT line MATCHES "^# ([a-z][-a-z0-9]*)\\(([1-8])\\) -- (.+)$")
      fail(1 "the first line must be \"# name(section) -- description\"")
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(section "${CMAKE_MATCH_2}")
    set(description "${CMAKE_MATCH_3}")
    if(NOT DEFINED section_names_${section})
      fail(1 "no title for manual section ${section}")
    endif()
    string(TOUPPER "${name}" title)
    string(REPLACE "-" "\\-" name_escaped "${name}")
    escape("${description}" description)
    string(APPEND troff
           ".TH \"${title}\" \"${section}\" \"${DATE}\" \"${name} ${VERSION}\" "
           "\"${section_names_${section}}\"\n"
           ".SH NAME\n${name_escaped} \\- ${description}\n")
    continue()
  endif()

  if(in_literal)
    if(line STREQUAL "```")
      string(APPEND troff ".fi\n.RE\n")
      set(in_literal OFF)
    else()
      escape("${line}" line)
      if(line MATCHES "^[.']")
        set(line "\\&${line}")
      endif()
      string(APPEND troff "${line}\n")
    endif()
    continue()
  endif()

  if(line MATCHES "^[ \t]*$")
    flush_term()
    set(block "")
  elseif(line STREQUAL "```")
    flush_term()
    string(APPEND troff ".PP\n.RS 4\n.nf\n")
    set(in_literal ON)
    set(block "")
  elseif(line MATCHES "^(##|###) (.+)$")
    flush_term()
    if(CMAKE_MATCH_1 STREQUAL "##")
      string(APPEND troff ".SH ")
    else()
      string(APPEND troff ".SS ")
    endif()
    inline("${CMAKE_MATCH_2}" ${line_number} converted)
    string(APPEND troff "${converted}\n")
    set(block heading)
  elseif(line MATCHES "^- (.*)$")
    flush_term()
    inline("${CMAKE_MATCH_1}" ${line_number} converted)
    string(APPEND troff ".IP \\(bu 2\n${converted}\n")
    set(block list)
  elseif(line MATCHES "^:   (.*)$")
    if(term_number EQUAL 0 OR block STREQUAL "paragraph")
      fail(${line_number} "\":   \" must follow a term on a line of its own")
    endif()
    inline("${term}" ${term_number} converted_term)
    inline("${CMAKE_MATCH_1}" ${line_number} converted)
    string(APPEND troff ".TP\n${converted_term}\n${converted}\n")
    set(term_number 0)
    set(block tagged)
  elseif(line MATCHES "^[ \t]+(.*)$")
    # More of a list item or a tagged paragraph; elsewhere, more text.
    set(rest "${CMAKE_MATCH_1}")
    if(block STREQUAL "list" OR block STREQUAL "tagged")
      inline("${rest}" ${line_number} converted)
      string(APPEND troff "${converted}\n")
    else()
      flush_term()
      set(term "${rest}")
      set(term_number ${line_number})
    endif()
  elseif(line MATCHES "^#")
    fail(${line_number} "only ## and ### headings are known")
  else()
    flush_term()
    if(block STREQUAL "list" OR block STREQUAL "tagged")
      fail(${line_number} "a blank line must end a list or a tagged paragraph")
    endif()
    set(term "${line}")
    set(term_number ${line_number})
  endif()
endforeach()
if(in_literal)
  fail(${line_number} "a ``` block without its end")
endif()
flush_term()

string(REPLACE "${semicolon}" ";" troff "${troff}")
string(REPLACE "${open_bracket}" "[" troff "${troff}")
string(REPLACE "${close_bracket}" "]" troff "${troff}")
file(WRITE "${OUTPUT}" "${troff}")

find_program(GZIP gzip)
if(NOT GZIP)
  message(FATAL_ERROR "gzip is needed to compress ${OUTPUT}")
endif()
execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}"
                OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUTPUT} failed: ${status}")
endif()
