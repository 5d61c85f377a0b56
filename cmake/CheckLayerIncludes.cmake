cmake_minimum_required(VERSION 3.25)

# Fails when a source of a lower layer includes a header of a higher one.
# -DROOT=<Vellomark source folder> -DLISTS=<folder of the layers' source lists>
# -DPLATFORM=, -DCORE=, -DVIEWS= (the libraries' names) -DSTAMP=<file written on success>

function(read_layer name out)
  file(STRINGS "${LISTS}/${name}.txt" files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

read_layer(${PLATFORM} platform_files)
read_layer(${CORE} core_files)

# Headers each layer may include, as paths relative to ROOT.
set(platform_headers "BundleInfo.h")
foreach(file IN LISTS platform_files)
  file(RELATIVE_PATH relative "${ROOT}" "${file}")
  list(APPEND platform_headers "${relative}")
endforeach()
set(core_headers ${platform_headers})
foreach(file IN LISTS core_files)
  file(RELATIVE_PATH relative "${ROOT}" "${file}")
  list(APPEND core_headers "${relative}")
endforeach()

set(failures)
macro(check_files files allowed layer)
  foreach(file IN LISTS ${files})
    # Generated sources (moc, precompiled headers) live in the build tree.
    string(FIND "${file}" "${ROOT}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" included "${line}")
      if(NOT included IN_LIST ${allowed})
        file(RELATIVE_PATH relative "${ROOT}" "${file}")
        list(APPEND failures "${relative}: the ${layer} layer may not include \"${included}\"")
      endif()
    endforeach()
  endforeach()
endmacro()

check_files(platform_files platform_headers "platform")
check_files(core_files core_headers "core")

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
