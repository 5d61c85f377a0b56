# The rule that gives each source of the application its layer by its path, shared by the
# build (VellomarkHelpers.cmake) and the include check (CheckLayerIncludes.cmake).
#
# vellomark_layer_of_path(<path relative to Vellomark/> <out>)
# PLATFORM for Platform/ (whose own CMakeLists.txt splits it into the platform and its
# desktop part), CORE for Core/, a subsystem's Core/ folder (<Subsystem>/Core/) and
# FriendReminders/Service/, VIEWS for every other folder, and "" for a file outside any
# folder (main.cpp).
function(vellomark_layer_of_path path out)
  if(path MATCHES "^Platform/")
    set(layer PLATFORM)
  elseif(path MATCHES "^(Core|[^/]+/Core|FriendReminders/Service)/")
    set(layer CORE)
  elseif(path MATCHES "/")
    set(layer VIEWS)
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()
