# Runs `affinity report` on the sample record printed (output_device "P") and
# writes what it wrote as C++ arrays for the floor program:
#   cmake -DAFFINITY=EXE -DRECORD=samples/record.json -DTEXTBASE=DIR -DWORK=DIR -DOUTPUT=floor_data.cpp -P capture.cmake
file(READ "${RECORD}" record)
string(REPLACE "\"output_device\": \"S\"" "\"output_device\": \"P\"" printed "${record}")
if(printed STREQUAL record)
  message(FATAL_ERROR "${RECORD}: no \"output_device\": \"S\" to print it")
endif()
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/record.json" "${printed}")
execute_process(
  COMMAND "${AFFINITY}" report "${WORK}/record.json" --textbase "${TEXTBASE}" --keys "" --today 06-15-2026
          --printer "${WORK}/printout" --out "${WORK}/handed-back.json"
  RESULT_VARIABLE status ERROR_VARIABLE said)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "affinity report of the printed sample failed (${status}): ${said}")
endif()
string(FIND "${said}" "${WORK}/printout" at)
if(at LESS 0)
  message(FATAL_ERROR "affinity report said no printer file: ${said}")
endif()
string(SUBSTRING "${said}" 0 ${at} lead)

function(as_array file name out)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${out} "const unsigned char ${name}[] = {${bytes}};\nconst std::size_t ${name}Size = ${size};\n" PARENT_SCOPE)
endfunction()
as_array("${WORK}/printout" kPrintout printout)
as_array("${WORK}/handed-back.json" kRecord handed_back)
file(WRITE "${OUTPUT}.new" "// Made by bench/floor/capture.cmake from a run of the printed sample record.\n"
                           "#include \"floor_data.h\"\n\nnamespace floor_data {\n\n"
                           "${printout}\n${handed_back}\nconst char kStatusLead[] = \"${lead}\";\n\n}  // namespace floor_data\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
