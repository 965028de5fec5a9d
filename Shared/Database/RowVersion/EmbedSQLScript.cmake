# vnt_embed_sql_script(SCRIPT SYMBOL HEADER OUTPUT_VARIABLE): builds the text of
# an SQL script of this folder into the program as
#   const std::string_view SYMBOL
# (declared extern in HEADER, an include path such as
# "Database/RowVersion/RowVersionScheme.h"). Sets OUTPUT_VARIABLE to the
# generated source to add to a library. The script is read when CMake
# configures, and an edit of it configures again.
function(vnt_embed_sql_script script symbol header outputVariable)
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  if(text MATCHES "\\)vntsql\"")
    message(FATAL_ERROR "${script} holds the raw string's closing sequence")
  endif()
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp)
  file(WRITE ${output}.new
    "// Generated from ${script} when CMake configures; edit that file.\n"
    "#include \"${header}\"\n\n"
    "const std::string_view ${symbol} = R\"vntsql(${text})vntsql\";\n")
  # Rewritten only when it changes, so that a new configure rebuilds nothing.
  configure_file(${output}.new ${output} COPYONLY)
  set(${outputVariable} ${output} PARENT_SCOPE)
endfunction()
