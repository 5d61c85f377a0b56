cmake_minimum_required(VERSION 3.25)

# Fails when a source of a lower layer includes a header of a higher one, or a header of a
# Qt module its layer may not use, or when a source is built in another layer than its path
# names (VellomarkLayerPaths.cmake).
# -DROOT=<Vellomark source folder> -DLISTS=<folder of the layers' source lists>
# -DPLATFORM=, -DDESKTOP=, -DCORE=, -DVIEWS= (the libraries' names)
# -DQT_INCLUDE_ROOT=<folder holding QtCore/, QtGui/, ...>
# -DFOLDER_ORDER=<the subsystem folders, lowest first> -DSTAMP=<file written on success>

include("${CMAKE_CURRENT_LIST_DIR}/VellomarkLayerPaths.cmake")

function(read_layer name out)
  file(STRINGS "${LISTS}/${name}.txt" files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

read_layer(${PLATFORM} platform_files)
read_layer(${DESKTOP} desktop_files)
read_layer(${CORE} core_files)
read_layer(${VIEWS} views_files)

# Headers each layer may include, as paths relative to ROOT.
macro(relative_headers files out)
  set(${out})
  foreach(file IN LISTS ${files})
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    list(APPEND ${out} "${relative}")
  endforeach()
endmacro()
relative_headers(platform_files platform_own)
relative_headers(desktop_files desktop_own)
relative_headers(core_files core_own)
set(platform_headers "BundleInfo.h" ${platform_own})
set(desktop_headers ${platform_headers} ${desktop_own})
set(core_headers ${platform_headers} ${core_own})

# The Qt modules each layer may not use. The platform's desktop part draws, reads screens
# and plays sound, so Gui and Multimedia are its own; the core and the rest of the platform
# see Qt Core and Network only. Blocking work goes through the core's own helper, never
# Qt Concurrent.
set(platform_refused QtGui QtWidgets QtSvg QtMultimedia QtConcurrent)
set(desktop_refused QtWidgets QtSvg QtConcurrent)
set(core_refused QtGui QtWidgets QtSvg QtMultimedia QtConcurrent)
set(views_refused QtConcurrent)
set(all_modules QtGui QtWidgets QtSvg QtMultimedia QtConcurrent)

# The Qt module an angle-bracket include belongs to ("" when it is none of all_modules):
# "QtGui/QColor" names it, "QColor" and "qcolor.h" are found in the module's folder.
function(qt_module_of header out)
  set(module "")
  if(header MATCHES "^(Qt[A-Za-z]+)/")
    set(module "${CMAKE_MATCH_1}")
  elseif(header MATCHES "^[Qq][A-Za-z_]*(\\.h)?$")
    foreach(candidate IN LISTS all_modules)
      if(EXISTS "${QT_INCLUDE_ROOT}/${candidate}/${header}")
        set(module "${candidate}")
        break()
      endif()
    endforeach()
  endif()
  set(${out} "${module}" PARENT_SCOPE)
endfunction()

string(REPLACE "," ";" folder_order "${FOLDER_ORDER}")

# The project header an include names, quoted or in angle brackets, in `out` ("" for a
# header from outside the project): "<App/AppDelegate.h>" is the project's as much as
# "App/AppDelegate.h" is, since the include path finds both in the same tree.
function(project_header line out)
  set(header "")
  if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
    set(header "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(([^/>]+)/[^>]+)>")
    set(candidate "${CMAKE_MATCH_1}")
    set(folder "${CMAKE_MATCH_2}")
    if(folder IN_LIST folder_order OR EXISTS "${ROOT}/${candidate}")
      set(header "${candidate}")
    endif()
  endif()
  set(${out} "${header}" PARENT_SCOPE)
endfunction()

# `allowed`: the project headers the layer may include (any_header for any); `refused`: its
# forbidden Qt modules.
macro(check_files files allowed refused layer)
  foreach(file IN LISTS ${files})
    # Generated sources (moc, precompiled headers) live in the build tree.
    string(FIND "${file}" "${ROOT}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
      project_header("${line}" included)
      if(NOT included STREQUAL "")
        if(NOT "${allowed}" STREQUAL "any_header" AND NOT included IN_LIST ${allowed})
          list(APPEND failures "${relative}: the ${layer} layer may not include \"${included}\"")
        endif()
      elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
        set(included "${CMAKE_MATCH_1}")
        if(NOT DEFINED module_of_${included})
          qt_module_of("${included}" module)
          set(module_of_${included} "${module}")
        endif()
        set(module "${module_of_${included}}")
        if(NOT module STREQUAL "" AND module IN_LIST ${refused})
          list(APPEND failures "${relative}: the ${layer} layer may not use ${module} (<${included}>)")
        endif()
      endif()
    endforeach()
  endforeach()
endmacro()

# Each source sits in the layer its path names, so that a file's folder tells which headers
# it may include: a view put in a Core/ folder is refused here as a core source, and one
# placed in the views by hand is refused for its path.
macro(check_paths files expected layer)
  foreach(file IN LISTS ${files})
    string(FIND "${file}" "${ROOT}/" at)
    if(NOT at EQUAL 0)
      continue()
    endif()
    file(RELATIVE_PATH relative "${ROOT}" "${file}")
    vellomark_layer_of_path("${relative}" path_layer)
    if(NOT path_layer STREQUAL "${expected}")
      if(path_layer STREQUAL "")
        set(path_layer "no")
      elseif(path_layer STREQUAL "PLATFORM")
        set(path_layer "platform")
      else()
        string(TOLOWER "${path_layer}" path_layer)
      endif()
      list(APPEND failures "${relative}: built in the ${layer} layer, but its path names the ${path_layer} layer")
    endif()
  endforeach()
endmacro()

set(failures)
check_paths(platform_files PLATFORM "platform")
check_paths(desktop_files PLATFORM "desktop platform")
check_paths(core_files CORE "core")
check_paths(views_files VIEWS "views")

check_files(platform_files platform_headers platform_refused "platform")
check_files(desktop_files desktop_headers desktop_refused "desktop platform")
check_files(core_files core_headers core_refused "core")
check_files(views_files any_header views_refused "views")

# Subsystem folders include each other in one direction only: a folder may include the
# folders before it in FOLDER_ORDER, never one after it, so no two folders form a cycle.
foreach(file IN LISTS platform_files desktop_files core_files views_files)
  string(FIND "${file}" "${ROOT}/" at)
  if(NOT at EQUAL 0)
    continue()
  endif()
  file(RELATIVE_PATH relative "${ROOT}" "${file}")
  if(NOT relative MATCHES "^([^/]+)/")
    continue()
  endif()
  set(folder "${CMAKE_MATCH_1}")
  list(FIND folder_order "${folder}" folder_rank)
  if(folder_rank EQUAL -1)
    list(APPEND failures "${relative}: the folder ${folder} has no place in the folder order")
    continue()
  endif()
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^/\">]+/")
  foreach(line IN LISTS lines)
    project_header("${line}" included)
    if(included MATCHES "^([^/]+)/")
      set(target "${CMAKE_MATCH_1}")
      list(FIND folder_order "${target}" target_rank)
      if(NOT target_rank EQUAL -1 AND target_rank GREATER folder_rank)
        list(APPEND failures "${relative}: ${folder} may not include ${target} (it comes later in the folder order)")
      endif()
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Includes that cross the layers:\n  ${text}")
endif()
file(TOUCH "${STAMP}")
