cmake_minimum_required(VERSION 3.25)

# Builds one small tree per case under WORK_DIR, runs the layer check over it and compares
# the outcome with what the case expects.
# -DCHECK_SCRIPT=<CheckLayerIncludes.cmake> -DQT_INCLUDE_ROOT=<Qt's include root> -DWORK_DIR=<scratch>

set(failures)
set(order "Platform,Core,UI,Today,App")

# check_case(<name> <expected: PASS or a text the failure must contain> <layer of the file>
#            <path of the file> <the file's text>)
function(check_case name expected layer path text)
  set(root "${WORK_DIR}/${name}/src")
  set(lists "${WORK_DIR}/${name}/lists")
  file(REMOVE_RECURSE "${WORK_DIR}/${name}")
  file(WRITE "${root}/${path}" "${text}")
  file(WRITE "${root}/Core/Clock.h" "#pragma once\n#include <QDateTime>\n")
  file(WRITE "${root}/Platform/AppPaths.h" "#pragma once\n#include <QString>\n")
  file(WRITE "${root}/Platform/XcbSupport.h" "#pragma once\n#include <QWindow>\n")
  foreach(library Platform Desktop Core Views)
    set(content_${library} "")
  endforeach()
  set(content_Platform "${root}/Platform/AppPaths.h\n")
  set(content_Desktop "${root}/Platform/XcbSupport.h\n")
  set(content_Core "${root}/Core/Clock.h\n")
  string(APPEND content_${layer} "${root}/${path}\n")
  foreach(library Platform Desktop Core Views)
    file(WRITE "${lists}/${library}.txt" "${content_${library}}")
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DROOT=${root} -DLISTS=${lists} -DPLATFORM=Platform -DDESKTOP=Desktop
            -DCORE=Core -DVIEWS=Views -DQT_INCLUDE_ROOT=${QT_INCLUDE_ROOT} -DFOLDER_ORDER=${order}
            -DSTAMP=${WORK_DIR}/${name}/stamp -P "${CHECK_SCRIPT}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expected STREQUAL "PASS")
    if(NOT result EQUAL 0)
      set(failures "${failures}\n${name}: refused, expected to pass:\n${output}" PARENT_SCOPE)
    endif()
  else()
    string(FIND "${output}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
      set(failures "${failures}\n${name}: expected a failure naming \"${expected}\", got (${result}):\n${output}"
          PARENT_SCOPE)
    endif()
  endif()
endfunction()

check_case(core_plain PASS Core "Core/Store.cpp"
  "#include \"Core/Clock.h\"\n#include \"Platform/AppPaths.h\"\n#include <QJsonObject>\n#include <vector>\n")
check_case(core_gui_by_module "may not use QtGui (<QtGui/QColor>)" Core "Core/Store.cpp" "#include <QtGui/QColor>\n")
check_case(core_gui_by_class "may not use QtGui (<QColor>)" Core "Core/Store.cpp" "  #  include <QColor>\n")
check_case(core_widgets "may not use QtWidgets (<QWidget>)" Core "Core/Store.cpp" "#include <QWidget>\n")
check_case(core_concurrent "may not use QtConcurrent" Core "Core/Store.cpp"
  "#include <QtConcurrent/QtConcurrentRun>\n")
check_case(core_multimedia "may not use QtMultimedia (<QAudioSink>)" Core "Core/Store.cpp" "#include <QAudioSink>\n")
check_case(core_lower_case_header "may not use QtGui (<qimage.h>)" Core "Core/Store.cpp" "#include <qimage.h>\n")
check_case(core_reaches_desktop "may not include \"Platform/XcbSupport.h\"" Core "Core/Store.cpp"
  "#include \"Platform/XcbSupport.h\"\n")
# A project header in angle brackets is the project's all the same.
check_case(core_reaches_app_in_angle_brackets "may not include \"App/AppDelegate.h\"" Core "Core/Store.cpp"
  "#include <App/AppDelegate.h>\n")
check_case(core_reaches_desktop_in_angle_brackets "may not include \"Platform/XcbSupport.h\"" Core
  "Core/Store.cpp" "#include <Platform/XcbSupport.h>\n")
check_case(core_own_in_angle_brackets PASS Core "Core/Store.cpp"
  "#include <Core/Clock.h>\n#include <Platform/AppPaths.h>\n#include <qcoro/qcorotask.h>\n")
check_case(views_later_folder_in_angle_brackets "Today may not include App" Views "Today/List.cpp"
  "#include <App/NotificationHub.h>\n")
check_case(platform_gui "may not use QtGui (<QImage>)" Platform "Platform/Files.cpp" "#include <QImage>\n")
check_case(desktop_gui PASS Desktop "Platform/Screens.cpp" "#include <QScreen>\n#include \"Platform/AppPaths.h\"\n")
check_case(desktop_widgets "may not use QtWidgets" Desktop "Platform/Screens.cpp" "#include <QWidget>\n")
check_case(views_folder_order PASS Views "Today/List.cpp" "#include \"UI/Fonts.h\"\n#include <QWidget>\n")
check_case(views_include_later_folder "Today may not include App" Views "Today/List.cpp"
  "#include \"App/NotificationHub.h\"\n")
check_case(views_unknown_folder "has no place in the folder order" Views "Extra/View.cpp" "#include <QWidget>\n")
# The path tells the layer: the build puts a file of a subsystem's Core/ folder in the core, so
# a view there is refused as a core source, and a file built in another layer than its path
# names is refused for that.
check_case(subsystem_core_folder PASS Core "Today/Core/Rules.cpp"
  "#include \"Core/Clock.h\"\n#include \"Platform/AppPaths.h\"\n#include <QJsonObject>\n")
check_case(view_in_subsystem_core_folder "may not use QtWidgets (<QWidget>)" Core "Today/Core/Row.h"
  "#pragma once\n#include <QWidget>\nclass Row : public QWidget {};\n")
check_case(subsystem_core_reaches_its_views "may not include \"Today/TodayPage.h\"" Core "Today/Core/Rules.cpp"
  "#include \"Today/TodayPage.h\"\n")
check_case(view_in_core_folder_built_as_view "built in the views layer, but its path names the core layer" Views
  "Today/Core/Row.h" "#pragma once\n#include <QWidget>\n")
check_case(core_source_outside_core_folder "built in the core layer, but its path names the views layer" Core
  "Today/Rules.cpp" "#include <QString>\n")

if(failures)
  message(FATAL_ERROR "Layer check cases that went wrong:${failures}")
endif()
message(STATUS "every layer check case behaved")
